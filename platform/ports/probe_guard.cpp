#include "platform/ports/probe_guard.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/ports/port_holder.h"
#include "platform/ports/real_ports.h"

namespace {

constexpr int NodesLookedAt = 8;  // as the library: /dev/parport0 to /dev/parport7

}  // namespace

ProbeGuard::ProbeGuard() {
  for (int number = 0; number < NodesLookedAt; ++number) {
    const std::string node = "/dev/parport" + std::to_string(number);
    // The library opens each node so; the first that opens is the one it claims.
    const int fd = open(node.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    if (ioctl(fd, PPEXCL) == 0 && ioctl(fd, PPCLAIM) == 0) {
      fd_ = fd;
      return;
    }
    const int error = errno;
    close(fd);
    if (error != ENXIO) return;  // no port behind the node: the library's claim fails at once
    const std::string active = PortActiveDevice(number);
    if (active == "none" || HeldOnlyByThisProgram(node)) return;
    refusal_ = HeldPortText(number, active, PortHolders(node));
    return;
  }
}

ProbeGuard::~ProbeGuard() {
  if (fd_ < 0) return;
  ioctl(fd_, PPRELEASE);
  close(fd_);
}
