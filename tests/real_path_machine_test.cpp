// One emulated machine for several runs (Z8PPDEV_STATE), as processes on one PC share its
// ports: what the port registers carry from one run to the next, and two processes that want
// one port.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <map>
#include <ostream>

#include "buffer/record_writer.h"
#include "tests/device_fixture.h"
#include "tests/real_path_run.h"
#include "tests/trace_latches.h"

namespace device_test {
namespace {

constexpr uint8_t ClockBit = 0x04, SelectBits = 0x0B;
const std::vector<std::string> ControlRegisters = {"037A", "027A", "03BE"};

// The files of one machine shared by several runs, removed at the end.
struct SharedMachine {
  SharedMachine() { std::filesystem::remove(state); }
  ~SharedMachine() {
    std::filesystem::remove(state);
    std::filesystem::remove(trace);
  }
  RealPathSetup Setup(std::vector<std::string> sim, std::string faults = "") const {
    RealPathSetup setup(std::move(sim), std::move(faults));
    setup.state = state;
    setup.deviceTrace = trace;
    return setup;
  }
  std::string state = TemporaryPath("machine");
  std::string trace = TemporaryPath("machine-trace");
};

// Runs `args` on the machine while `holder` is held stopped between two of its accesses (the
// machine's lock is taken before the stop, so that it cannot fall inside one), then lets the
// holder go on.
PathRun RunWhileStopped(const SharedMachine& machine, pid_t holder,
                        const std::vector<std::string>& args) {
  const int lock = open(machine.state.c_str(), O_RDWR | O_CLOEXEC);
  EXPECT_GE(lock, 0);
  EXPECT_EQ(flock(lock, LOCK_EX), 0);
  kill(holder, SIGSTOP);
  int stopped = 0;
  EXPECT_EQ(waitpid(holder, &stopped, WUNTRACED), holder);
  EXPECT_TRUE(WIFSTOPPED(stopped));
  flock(lock, LOCK_UN);
  PathRun run = RunRealPath("", machine.Setup({}), args);
  kill(holder, SIGCONT);
  close(lock);
  return run;
}

// The shared device trace cut at its "pid N" lines: each process's lines in order.
std::vector<std::pair<std::string, std::vector<std::string>>> ByProcess(const std::string& text) {
  std::vector<std::pair<std::string, std::vector<std::string>>> parts;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    if (line.starts_with("pid ")) {
      parts.push_back({line.substr(4), {}});
    } else if (!parts.empty()) {
      parts.back().second.push_back(line);
    } else {
      ADD_FAILURE() << "a line before any pid line: " << line;
    }
  }
  return parts;
}

struct MachineRun {
  const char* name;
  std::string keys;  // empty: a batch command or the port check
  std::vector<std::string> args;
  int status;
};

// Every control write of the machine's whole life, across runs, processes and ports: none
// raises the latch clock while the select bits change (the edge could store the data lines
// in whichever latch the adapter sees selected first), and beside the runs' own accesses,
// the driver's claim writes and the port tier's resting writes store no latch at all.
TEST(RealPathMachine, NoClaimWriteStoresALatchAcrossRuns) {
  SKIP_WITHOUT_PORT_ACCESS();
  const SharedMachine machine;
  ChipFile chip(BlankImage());
  Image bytes(16);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 13 + 1);
  const std::string input = TemporaryPath("machine-input.hex");
  WriteWholeFile(input, IntelHexText(bytes, 0));
  const std::vector<std::string> sim = {"--sim-chip", chip.Path(), "--sim-ports", "2"};
  const std::string quit = "<Left><Enter>";
  const MachineRun runs[] = {
      {"identify", "", {"identify"}, 0},
      {"program", "", {"program", input, "--range", "0-F"}, 0},
      {"identify on LPT2, no adapter there", "", {"identify", "--port", "LPT2"}, 3},
      {"full screen", quit, {}, 0},
      {"port check", "", {"--check-ports"}, 0},
      {"verify", "", {"verify", input, "--range", "0-F"}, 0},
      {"identify on the device file", "", {"identify", "--port", "/dev/parport0"}, 0},
  };
  std::vector<PathRun> done;
  for (const MachineRun& run : runs) {
    done.push_back(RunRealPath(run.keys, machine.Setup(sim), run.args));
    EXPECT_EQ(done.back().status, run.status) << run.name << ": " << done.back().err;
  }
  std::filesystem::remove(input);

  const auto processes = ByProcess(ReadWholeFile(machine.trace));
  ASSERT_EQ(processes.size(), std::size(runs));
  std::map<std::string, uint8_t> control;  // each port's control register, from power-on
  for (const std::string& address : ControlRegisters) control[address] = 0x0C;
  for (size_t i = 0; i < processes.size(); ++i) {
    const std::vector<std::string>& lines = processes[i].second;
    const std::vector<std::string> own = ProgramAccesses(lines);
    EXPECT_EQ(own, RegisterLines(done[i].trace)) << runs[i].name;
    const size_t ownStart = std::search(lines.begin(), lines.end(), own.begin(), own.end()) -
                            lines.begin();
    for (size_t j = 0; j < lines.size(); ++j) {
      const std::string& line = lines[j];
      if (!line.starts_with("out ") || control.count(line.substr(4, 4)) == 0) continue;
      uint8_t& before = control[line.substr(4, 4)];
      const auto value = static_cast<uint8_t>(std::stoul(line.substr(9), nullptr, 16));
      const bool rising = !(before & ClockBit) && (value & ClockBit);
      EXPECT_FALSE(rising && ((before ^ value) & SelectBits) != 0)
          << runs[i].name << ": " << line << " after " << int(before) << ", line " << j;
      const bool driverWrite = j < ownStart || j >= ownStart + own.size();
      EXPECT_FALSE(driverWrite && rising && (value & SelectBits) != 0x08)
          << runs[i].name << ": the driver's " << line << " stores a latch";
      before = value;
    }
  }
  for (const char* address : {"037A", "027A"})
    EXPECT_EQ(control[address], 0x0C) << address << " is left at rest";
  Image expected = BlankImage();
  std::copy(bytes.begin(), bytes.end(), expected.begin());
  EXPECT_EQ(chip.Memory(), expected);
}

// Waits until the shared trace shows that process `pid` reads the port: it has it claimed.
bool WaitUntilReading(const std::string& trace, pid_t pid) {
  const std::string mark = "pid " + std::to_string(pid) + "\n";
  for (;;) {
    const std::string text = ReadWholeFile(trace);
    const size_t at = text.find(mark);
    if (at != std::string::npos && text.find("\nin ", at) != std::string::npos) return true;
    if (kill(pid, 0) != 0) return false;
    usleep(2000);
  }
}

// A second process that wants the port one process is programming through is refused with
// status 5, naming the first, and touches nothing; the first is not disturbed by it.
TEST(RealPathMachine, ASecondProcessOnAHeldPortIsRefusedNamingTheFirst) {
  SKIP_WITHOUT_PORT_ACCESS();
  const SharedMachine machine;
  ChipFile chip(BlankImage());
  const std::string input = TemporaryPath("machine-input.hex");
  WriteWholeFile(input, IntelHexText(Image(64, 0x5A), 0));
  const std::vector<std::string> sim = {"--sim-chip", chip.Path()};
  auto first = StartRealPath("", machine.Setup(sim), {"program", input, "--range", "0-3F"});
  const pid_t holder = RunPid(*first);
  ASSERT_TRUE(WaitUntilReading(machine.trace, holder));
  // Stopped between two accesses, it stays the holder for as long as the second run needs.
  const PathRun second = RunWhileStopped(machine, holder, {"identify", "--port", "LPT1"});
  const PathRun firstRun = WaitForRun(std::move(first));
  std::filesystem::remove(input);

  EXPECT_EQ(second.status, 5) << second.err;
  EXPECT_NE(second.err.find("/dev/parport0 is held by another process: process " +
                            std::to_string(holder) + " (z8prog)"),
            std::string::npos)
      << second.err;
  EXPECT_EQ(RegisterLines(ProgramAccesses(second.deviceTrace)), std::vector<std::string>{});
  // Stopped inside a chip sequence long enough for its guardian to see it, the first run has
  // its adapter parked and ends as a failed chip; else it goes on undisturbed.
  if (firstRun.err.find("held stopped") != std::string::npos) {
    EXPECT_EQ(firstRun.status, 1) << firstRun.err;
  } else {
    EXPECT_EQ(firstRun.status, 0) << firstRun.err;
    Image expected = BlankImage();
    std::fill(expected.begin(), expected.begin() + 0x40, 0x5A);
    EXPECT_EQ(chip.Memory(), expected);
  }
}

// Waits until process `pid` has made more than `reads` register reads in the shared trace.
bool WaitUntilPastReads(const std::string& trace, pid_t pid, size_t reads) {
  for (;;) {
    for (const auto& [process, lines] : ByProcess(ReadWholeFile(trace))) {
      if (process != std::to_string(pid)) continue;
      if (static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.starts_with("in ");
          })) > reads)
        return true;
    }
    siginfo_t ended{};
    if (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 ||
        ended.si_pid == pid)
      return false;  // it ended without reading that much
    usleep(2000);
  }
}

// The adapter search's status reads: two identifications on the first port.
constexpr size_t SearchReads = 32;

// A run without --port lets go of the ports but its adapter's once it has found it, and its
// look at the ports is refused at once where this program holds one (its claims are
// exclusive): a run for another port goes on beside it.
TEST(RealPathMachine, ARunOnAnotherPortGoesOnBesideAHolder) {
  SKIP_WITHOUT_PORT_ACCESS();
  const SharedMachine machine;
  ChipFile chip(BlankImage());
  const std::string input = TemporaryPath("machine-input.hex");
  WriteWholeFile(input, IntelHexText(Image(64, 0x5A), 0));
  const std::vector<std::string> sim = {"--sim-chip", chip.Path(), "--sim-ports", "2"};
  auto first = StartRealPath("", machine.Setup(sim), {"program", input, "--range", "0-3F"});
  const pid_t holder = RunPid(*first);
  ASSERT_TRUE(WaitUntilPastReads(machine.trace, holder, SearchReads));
  const PathRun second = RunWhileStopped(machine, holder, {"identify", "--port", "LPT2"});
  const PathRun firstRun = WaitForRun(std::move(first));
  std::filesystem::remove(input);

  EXPECT_EQ(second.status, 3) << "no adapter on LPT2: " << second.err;
  EXPECT_EQ(second.err.find("is held"), std::string::npos) << second.err;
  // Stopped inside a chip sequence, the first run may have had its adapter parked by its
  // guardian, and then ends as a failed chip.
  const bool parked = firstRun.err.find("held stopped") != std::string::npos;
  EXPECT_EQ(firstRun.status, parked ? 1 : 0) << firstRun.err;
}

// While another program holds the first port, a run for it starting beside one that programs
// through the second is refused, and claims nothing there: its look at the ports does not
// claim the held port (that would sleep in the kernel and stop the programming run's
// accesses with it), and its own claim is refused.
TEST(RealPathMachine, ARunBesideAHeldFirstPortIsRefusedWithoutAClaim) {
  SKIP_WITHOUT_PORT_ACCESS();
  const SharedMachine machine;
  ChipFile chip(BlankImage());
  const std::string input = TemporaryPath("machine-input.hex");
  WriteWholeFile(input, IntelHexText(Image(64, 0x5A), 0));
  const std::vector<std::string> sim = {"--sim-chip", chip.Path(), "--sim-ports", "2",
                                        "--sim-adapter", "2"};
  auto first = StartRealPath("", machine.Setup(sim),
                             {"program", input, "--range", "0-3F", "--port", "LPT2"});
  const pid_t programming = RunPid(*first);
  ASSERT_TRUE(WaitUntilReading(machine.trace, programming));
  const PathRun second =
      RunRealPath("", machine.Setup({}, "held:1:600"), {"identify", "--port", "LPT1"});
  const PathRun firstRun = WaitForRun(std::move(first));
  std::filesystem::remove(input);

  EXPECT_EQ(second.status, 5) << second.err;
  EXPECT_NE(second.err.find("/dev/parport0 is held by another driver or program"),
            std::string::npos)
      << second.err;
  for (const auto& [process, lines] : ByProcess(ReadWholeFile(machine.trace))) {
    if (process == std::to_string(programming)) continue;
    for (const std::string& line : lines)
      EXPECT_FALSE(line.starts_with("out 037") || line.starts_with("in 037"))
          << "process " << process << ": " << line;
  }
  EXPECT_EQ(firstRun.status, 0) << firstRun.err;
  Image expected = BlankImage();
  std::fill(expected.begin(), expected.begin() + 0x40, 0x5A);
  EXPECT_EQ(chip.Memory(), expected);
}

// A process killed while it holds the port lets go of it as it dies, as the kernel closes its
// files, even before its parent has waited for it: the next run has the port.
TEST(RealPathMachine, AKilledHolderLetsGoOfThePort) {
  SKIP_WITHOUT_PORT_ACCESS();
  const SharedMachine machine;
  ChipFile chip(BlankImage());
  const std::string input = TemporaryPath("machine-input.hex");
  WriteWholeFile(input, IntelHexText(Image(2048, 0x00), 0));
  auto first = StartRealPath("", machine.Setup({"--sim-chip", chip.Path()}), {"program", input});
  const pid_t holder = RunPid(*first);
  ASSERT_TRUE(WaitUntilReading(machine.trace, holder));
  kill(holder, SIGKILL);
  siginfo_t info{};
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(holder), &info, WEXITED | WNOWAIT), 0);  // a zombie now
  const PathRun second = RunRealPath("", machine.Setup({}), {"identify", "--port", "LPT1"});
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(WaitForRun(std::move(first)).status, 128 + SIGKILL);
  std::filesystem::remove(input);
}

// A run stopped by a signal, or crashing (a crash signal sent from outside), still leaves the
// port at rest after its stop: the last control write is 0Ch, reached without raising the
// latch clock while the select bits change.
TEST(RealPathMachine, StoppedAndCrashedRunsLeaveThePortAtRest) {
  SKIP_WITHOUT_PORT_ACCESS();
  for (const int signal : {SIGTERM, SIGSEGV}) {
    const SharedMachine machine;
    ChipFile chip(BlankImage());
    const std::string input = TemporaryPath("machine-input.hex");
    WriteWholeFile(input, IntelHexText(Image(2048, 0x00), 0));
    auto run = StartRealPath("", machine.Setup({"--sim-chip", chip.Path()}), {"program", input});
    ASSERT_TRUE(WaitUntilReading(machine.trace, RunPid(*run)));
    kill(RunPid(*run), signal);
    const PathRun done = WaitForRun(std::move(run));
    std::filesystem::remove(input);
    EXPECT_EQ(done.status, 128 + signal) << done.err;
    uint8_t control = 0x0C;
    int lastWrite = -1;
    const std::string trace = ReadWholeFile(machine.trace);
    // The crash stop's and the rest's writes reach the machine: a signal is taken between
    // two system calls, never inside one.
    std::vector<std::string> all;
    std::istringstream split(trace);
    for (std::string line; std::getline(split, line);) all.push_back(line);
    EXPECT_TRUE(EndsWithTheAdapterOff(RegisterLines(all))) << strsignal(signal);
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
      if (!line.starts_with("out 037A ")) continue;
      const auto value = static_cast<uint8_t>(std::stoul(line.substr(9), nullptr, 16));
      EXPECT_FALSE(!(control & ClockBit) && (value & ClockBit) && ((control ^ value) & SelectBits))
          << strsignal(signal) << ": " << line << " after " << int(control);
      control = value;
      lastWrite = value;
    }
    EXPECT_EQ(lastWrite, 0x0C) << strsignal(signal);
  }
}

// The machine is made once: a later run's Z8PPDEV_SIM must be empty or the same.
TEST(RealPathMachine, ALaterRunMustAgreeWithTheMachine) {
  SKIP_WITHOUT_PORT_ACCESS();
  const SharedMachine machine;
  EXPECT_EQ(RunRealPath("", machine.Setup({"--sim-ports", "2"}), {"identify"}).status, 0);
  EXPECT_EQ(RunRealPath("", machine.Setup({}), {"identify", "--port", "LPT2"}).status, 3)
      << "the second port is still there";
  const PathRun other = RunRealPath("", machine.Setup({"--sim-ports", "3"}), {"identify"});
  EXPECT_EQ(other.status, 2);
  EXPECT_NE(other.err.find("made with Z8PPDEV_SIM=\"--sim-ports 2\", not \"--sim-ports 3\""),
            std::string::npos)
      << other.err;
}

}  // namespace
}  // namespace device_test
