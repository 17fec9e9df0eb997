// Runs of the built program through the real-port path: the system's libieee1284 over the
// emulated ppdev device (libz8ppdev.so preloaded), beside the same run on --sim, with what
// each wrote: the program's trace, the device's trace, the screens, standard error.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

struct PathRun {
  int status = -1;
  std::string out;
  std::string err;
  std::vector<std::string> trace;        // the program's --trace
  std::vector<std::string> deviceTrace;  // Z8PPDEV_TRACE (real path only)
  std::vector<std::string> screens;
};

// Who runs the program: this process's user, or another one (this process must be root).
struct RunAs {
  uid_t uid;
  gid_t gid;
};

struct RealPathSetup {
  RealPathSetup(std::vector<std::string> simOptions = {}, std::string faultList = "",
                bool realTimeWaits = false, std::optional<RunAs> runAs = std::nullopt)
      : sim(std::move(simOptions)), faults(std::move(faultList)), realTime(realTimeWaits),
        user(runAs) {}
  std::vector<std::string> sim;  // --sim-* options: Z8PPDEV_SIM on the real path
  std::string faults;            // Z8PPDEV_FAULT
  bool realTime = false;         // --real-time on the real path (the emulated chip's clock is real)
  std::optional<RunAs> user;
  std::string state;        // Z8PPDEV_STATE: one machine for the runs that name it
  std::string deviceTrace;  // Z8PPDEV_TRACE when the runs share one; empty: the run's own
  long fileSizeLimit = 0;   // RLIMIT_FSIZE of the run in bytes; 0: none
};

// `keys` is a key script; `args` more options (a batch command, --check-ports, ...). With an
// empty `keys` the program runs without --keys and --screen; --trace is always given.
PathRun RunRealPath(std::string_view keys, const RealPathSetup& setup,
                    const std::vector<std::string>& args = {});
// Starts the same run without waiting for it; WaitForRun collects it.
struct StartedRun;
std::shared_ptr<StartedRun> StartRealPath(std::string_view keys, const RealPathSetup& setup,
                                          const std::vector<std::string>& args = {});
pid_t RunPid(const StartedRun& run);
std::string ErrorsSoFar(const StartedRun& run);  // its standard error as written so far
PathRun WaitForRun(std::shared_ptr<StartedRun> run);
PathRun RunSimPath(std::string_view keys, const std::vector<std::string>& sim,
                   const std::vector<std::string>& args = {});

// The trace lines a device sees: the port accesses and the simulator's faults.
std::vector<std::string> RegisterLines(const std::vector<std::string>& trace);

// One of the driver's own control writes at a port's claim: its initial state, 0Ch, on the
// control register of one of the emulated ports.
bool IsClaimWrite(const std::string& line);
// One of the port tier's writes that leave a port at rest as it lets go of it: 08h or 0Ch
// on a control register (the program's own latch codes use neither).
bool IsRestingWrite(const std::string& line);

// The device trace begins with the driver's own control writes of the port's claims (its
// initial state, 0Ch, written back at each claim and at the data direction) and ends with
// the port tier's resting writes; between them it must be exactly what the program wrote
// and read.
std::vector<std::string> ProgramAccesses(std::vector<std::string> device);

// An unprivileged user without access to the parallel ports (nobody), when this process may
// switch to one; otherwise empty with `why` set.
std::optional<RunAs> UserWithoutPortAccess(std::string& why);
// Whether this process may open the emulated ports: root, or a member of group lp.
bool HasPortAccess();
