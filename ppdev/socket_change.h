// The operator's chip change on a shared emulated machine (Z8PPDEV_STATE): the chip in one
// port's socket is taken out, as the adapter holds it, and a blank Z86E08 put in its place.
// For a line test or benchmark between two runs on that port, while no process drives it
// (the adapter parked). Header only, so that tests and the benchmark use the machine's own
// layout without linking the preload library.
#pragma once
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "ppdev/shared_machine.h"

// `port` 0 to 2 (/dev/parportN). False when the file is no machine of this library's or the
// port has no adapter; `taken` then empty.
inline bool ChangeChip(const std::string& statePath, int port, std::vector<uint8_t>& taken) {
  taken.clear();
  if (port < 0 || port >= PortLimit) return false;
  const int fd = ::open(statePath.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = false;
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      ::close(fd);
      return false;
    }
  }
  void* mapped = mmap(nullptr, sizeof(MachineImage), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (mapped != MAP_FAILED) {
    MachineImage& image = *static_cast<MachineImage*>(mapped);
    AdapterImage& socket = image.adapters[port];
    if (image.layout == sizeof(MachineImage) && socket.generation != 0 &&
        socket.chipSize <= Z86E08Size) {
      taken.assign(socket.memory, socket.memory + socket.chipSize);
      socket.chipSize = Z86E08Size;
      std::fill(std::begin(socket.memory), std::end(socket.memory), uint8_t{0xFF});
      std::fill(std::begin(socket.pulseNeed), std::end(socket.pulseNeed), 1);
      std::fill(std::begin(socket.pulseCount), std::end(socket.pulseCount), 0);
      socket.chipAddress = 0;
      socket.protect = socket.lowNoise = false;
      ++socket.generation;  // every process takes the new chip at its next access
      ok = true;
    }
    munmap(mapped, sizeof(MachineImage));
  }
  flock(fd, LOCK_UN);
  ::close(fd);
  return ok;
}
