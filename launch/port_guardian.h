// The guardian of a run on real ports (see platform/system/guardian.h): after an ending the program
// could not handle itself (SIGKILL, the out-of-memory killer) it claims the port the kernel
// has just released, through the same libieee1284 port tier, parks the adapter in the
// emergency stop's order from the latch shadows the program left in the surviving page, and
// says where the run stopped: one line on standard error and, with --journal, one journal
// line naming the signal, the operation, the step and the address. On the simulator there
// is none: its adapter ends with the process.
#pragma once
#include <array>
#include <cstdint>
#include <string>

// The guardian for the scope of a run: made ready by the constructor, started by GuardPorts
// once the run's ports are open and claimed (it keeps their files), ended by the
// destructor, so none outlives a normal ending.
class PortGuardian {
 public:
  PortGuardian(bool realPorts, const std::string& journalPath, const std::string& version);
  ~PortGuardian();
  PortGuardian(const PortGuardian&) = delete;
  PortGuardian& operator=(const PortGuardian&) = delete;
};

struct GuardianRecord;
// The guardian's record (device/guardian_record.h) in the surviving page, made on first use
// (before any guardian is forked) and the same for every run of the process: a run's Program
// is built on it, because a guardian reads it after the program is gone, where nothing can be
// handed to it.
GuardianRecord& GuardianRecordInPage();

// The ports the run has opened (each LPT's device file, empty when none, its base, and its
// open ppdev descriptor, -1 when none): the guardian starts here, holding the descriptors.
void GuardPorts(const std::array<std::string, 3>& files, const std::array<uint16_t, 3>& bases,
                const std::array<int, 3>& portFiles);
