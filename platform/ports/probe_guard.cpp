#include "platform/ports/probe_guard.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/ports/port_holder.h"
#include "platform/ports/probe_open.h"
#include "platform/ports/real_ports.h"

namespace {

constexpr int NodesLookedAt = 8;  // as the library: /dev/parport0 to /dev/parport7
// How long a holder that no process shows is looked for again: one that let go between the
// look at devices/active and the look at the processes (this program's own look at the ports,
// in another process starting at the same time) is gone by then; a driver (lp) is not.
constexpr auto HolderPatience = std::chrono::milliseconds(500);
constexpr auto HolderPoll = std::chrono::milliseconds(5);

// Why the library's claim of port `number` (its node `node`, on which another driver is
// registered) would sleep; empty when it would not: nothing has the port claimed, or only
// this same program, whose claims are exclusive.
std::string HolderRefusal(int number, const std::string& node) {
  const auto deadline = std::chrono::steady_clock::now() + HolderPatience;
  for (;;) {
    const std::string active = PortActiveDevice(number);
    if (active == "none") return {};
    const std::vector<PortHolder> holders = PortHolderList(node);
    if (OnlyThisProgram(holders)) return {};
    // A holder whose name cannot be read is ending: looked for again.
    const bool unnamed = std::any_of(holders.begin(), holders.end(),
                                     [](const PortHolder& holder) { return holder.name.empty(); });
    if ((!holders.empty() && !unnamed) || std::chrono::steady_clock::now() >= deadline) {
      std::string names;
      for (const PortHolder& holder : holders)
        names += (names.empty() ? "process " : ", process ") + holder.pid +
                 (holder.name.empty() ? "" : " (" + holder.name + ")");
      return HeldPortText(number, active, names);
    }
    std::this_thread::sleep_for(HolderPoll);
  }
}

// The node `node` opened as the library opens it and claimed exclusively: its descriptor, or
// -1 with `opened` false where it does not open, or `error` the refused claim's errno.
int ClaimExclusively(const std::string& node, bool& opened, int& error) {
  const int fd = open(node.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  opened = fd >= 0;
  if (!opened) return -1;
  if (ioctl(fd, PPEXCL) == 0 && ioctl(fd, PPCLAIM) == 0) return fd;
  error = errno;
  close(fd);
  return -1;
}

}  // namespace

ProbeGuard::ProbeGuard() {
  unsigned closed = 0;
  std::string firstRefusal;
  for (int number = 0; number < NodesLookedAt; ++number) {
    const std::string node = "/dev/parport" + std::to_string(number);
    // The library opens each node so; the first that opens is the one it claims.
    bool opened = false;
    int error = 0;
    int fd = ClaimExclusively(node, opened, error);
    if (!opened) continue;
    // Another driver is registered there: the library's claim would be refused at once, or
    // sleep if the port is claimed now. A node whose claim would sleep is closed to the
    // library, which then goes on to the next.
    std::string refusal;
    const auto deadline = std::chrono::steady_clock::now() + HolderPatience;
    while (fd < 0 && error == ENXIO) {
      if (PortActiveDevice(number) != "none") {
        refusal = HolderRefusal(number, node);
        break;
      }
      // Registered but claimed by nothing now: most often another program's own look at the
      // ports, which ends within moments. Were the library to look now, its claim would sleep
      // as soon as that look claims the port, holding the ppdev lock the other needs to let
      // go, and both would wait for good. The guard's own claim is tried again instead. A
      // driver registered for good (lp, idle) keeps refusing it: then the library looks, and
      // its claim is granted at once.
      if (std::chrono::steady_clock::now() >= deadline) break;
      std::this_thread::sleep_for(HolderPoll);
      fd = ClaimExclusively(node, opened, error);
      if (!opened) break;
    }
    if (fd >= 0) {
      fd_ = fd;
      break;
    }
    if (refusal.empty()) break;
    if (firstRefusal.empty()) firstRefusal = refusal;
    closed |= 1u << number;
  }
  // No node left for the library to look at: then it cannot list the ports at all.
  if (closed != 0 && fd_ < 0) {
    bool another = false;
    for (int number = 0; number < NodesLookedAt && !another; ++number) {
      if ((closed >> number) & 1u) continue;
      const int fd = open(("/dev/parport" + std::to_string(number)).c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
      if (fd >= 0) {
        another = true;
        close(fd);
      }
    }
    if (!another) {
      refusal_ = firstRefusal;
      return;
    }
  }
  SetNodesClosedToTheLibrary(closed);
}

ProbeGuard::~ProbeGuard() {
  SetNodesClosedToTheLibrary(0);
  if (fd_ < 0) return;
  ioctl(fd_, PPRELEASE);
  close(fd_);
}
