// Port failures through the real-port path: each gives one plain message (which device, why,
// what to do), the program goes on as with no adapter on that port or, when the port goes
// away in the middle of a chip sequence, ends with status 5; nothing crashes or hangs.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string_view>

#include "tests/child_process.h"
#include "tests/device_fixture.h"
#include "tests/real_path_run.h"

namespace device_test {
namespace {

const std::string Quit = "<Left><Enter>";
const std::string PermissionText =
    "parport0 (/dev/parport0): no permission to read and write /dev/parport0; to get access, "
    "join its group lp: sudo adduser $USER lp, then log in again";

int Occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

struct FaultCase {
  const char* name;
  std::vector<std::string> sim;
  std::string faults;
  std::string keys;
  int status;
  std::string message;     // on standard error after "z8prog: "
  bool adapterFound;       // the adapter answered on a port that still worked
  friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
};

class RealPathFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(RealPathFault, SaysWhatHappenedAndEndsAsDocumented) {
  const FaultCase& c = GetParam();
  // All cases but these two open a port.
  const std::string_view name = c.name;
  if (name != "DeviceFileRefused" && name != "NoParallelPortAtAll") SKIP_WITHOUT_PORT_ACCESS();
  ChipFile chip(BlankImage());
  std::vector<std::string> sim = {"--sim-chip", chip.Path()};
  sim.insert(sim.end(), c.sim.begin(), c.sim.end());
  const PathRun run = RunRealPath(c.keys, {sim, c.faults, false, std::nullopt});
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_NE(run.err.find("z8prog: " + c.message + "\n"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("internal error"), std::string::npos) << run.err;
  ASSERT_FALSE(run.screens.empty());
  const bool prompted = run.screens.front().find("Press enter to pass...") != std::string::npos;
  EXPECT_EQ(prompted, !c.adapterFound);
  EXPECT_EQ(chip.Memory(), BlankImage());
}

INSTANTIATE_TEST_SUITE_P(
    RealPath, RealPathFault,
    ::testing::Values(
        FaultCase{"DeviceFileRefused", {}, "eacces:1", "x", 0, PermissionText, false},
        // Another driver has the port registered: shared, it could be claimed, but two
        // drivers must never drive one adapter.
        FaultCase{"PortSharedWithAnotherDriver", {}, "shared:1", "x", 0,
                  "parport0 (/dev/parport0): /dev/parport0 is held by another driver or program "
                  "(No such device or address); if it is the printer driver, free the port with: "
                  "sudo modprobe -r lp",
                  false},
        // Removed at the end of the look at the ports (the guard's PPEXCL and claim, the
        // library's refused claim, the guard's release), before it opens.
        FaultCase{"PortGoneBeforeItOpens", {}, "vanish:1:4", "x", 0,
                  "parport0 (/dev/parport0): /dev/parport0 has gone away (No such device): the "
                  "port was removed or its driver unloaded",
                  false},
        // The refused port stays LPT1 without an adapter; the start-up goes on to LPT2.
        FaultCase{"RefusedLpt1AdapterOnLpt2", {"--sim-ports", "2", "--sim-adapter", "2"},
                  "eacces:1", Quit, 0, PermissionText, true},
        // Removed in the middle of reading the chip: the kernel's dead port answers every
        // request and reads 00h; the run ends at once with status 5.
        FaultCase{"PortGoneDuringRead", {}, "vanish:1:3000",
                  "<Enter>" + DeviceItem(ReadItem) + "<Enter>x<Esc>" + Quit, 5,
                  "parport0 (/dev/parport0): the port stopped answering (No such device): it was "
                  "removed or its driver unloaded, so the adapter could not be parked through it; "
                  "unplug the adapter before taking the chip out",
                  true},
        FaultCase{"NoParallelPortAtAll", {"--sim-ports", "0"}, "", "x", 0,
                  "no parallel port found: the system lists none. If this machine has one, load "
                  "its drivers with: sudo modprobe parport_pc ppdev (--sim tries the program "
                  "without hardware)",
                  false}));

// The emulated chip lives in real time: program pulses on the virtual clock of a key script
// are far shorter than 1 ms, so they program nothing and the device logs the fault.
TEST(RealPathFaults, PulsesOnVirtualTimeAreTooShortForTheEmulatedChip) {
  SKIP_WITHOUT_PORT_ACCESS();
  ChipFile chip(BlankImage());
  const std::string keys = FillThenDeviceMenu({{"0", "7FF", "00"}}) + DeviceItem(ProgramItem) +
                           SetAddresses(5, "0", "1", "") + "<Down><Enter>x<Esc>" + Quit;
  const PathRun run = RunRealPath(keys, {{"--sim-chip", chip.Path()}, "", false, std::nullopt});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_GT(CountLines(run.deviceTrace, "fault program pulse shorter than 1 ms"), 0);
  EXPECT_NE(run.err.find("libz8ppdev: the simulator saw "), std::string::npos) << run.err;
  EXPECT_EQ(chip.Memory(), BlankImage());
}

// A bad variable of the emulated device ends the run at once, saying which and why.
TEST(RealPathFaults, BadDeviceVariablesAreRefused) {
  struct Case {
    std::vector<std::string> sim;
    std::string faults, message;
  };
  const Case cases[] = {
      {{"--sim-ports", "4"}, "", "libz8ppdev: Z8PPDEV_SIM: --sim-ports: bad value \"4\"\n"},
      {{"--sim-bogus", "1"}, "", "libz8ppdev: Z8PPDEV_SIM: unknown option \"--sim-bogus\"\n"},
      {{}, "eacces:0", "libz8ppdev: Z8PPDEV_FAULT: \"eacces:0\": ports are numbered 1 to 1 "
                       "(port 1 is /dev/parport0)\n"},
      {{}, "vanish:1", "libz8ppdev: Z8PPDEV_FAULT: \"vanish:1\": expected eacces:N, shared:N, "
                       "lp:N, held:N:SECONDS, vanish:N:K or eio:N:K\n"},
      {{}, "ebusy:1", "libz8ppdev: Z8PPDEV_FAULT: \"ebusy:1\": expected eacces:N, shared:N, "
                      "lp:N, held:N:SECONDS, vanish:N:K or eio:N:K\n"},
      {{"--sim-bases", "378,0"}, "", "libz8ppdev: Z8PPDEV_SIM: --sim-bases: bad value \"378,0\"\n"},
      {{"--sim-ports", "2", "--sim-adapter", "1,1"}, "",
       "libz8ppdev: Z8PPDEV_SIM: --sim-adapter: bad value \"1,1\" (a port 0 to 3, or a list of "
       "different ports 1 to 3: 1,2)\n"},
      {{"--sim-ports", "2", "--sim-adapter", "0,1"}, "",
       "libz8ppdev: Z8PPDEV_SIM: --sim-adapter: bad value \"0,1\" (a port 0 to 3, or a list of "
       "different ports 1 to 3: 1,2)\n"},
      {{"--sim-ports", "2", "--sim-adapter", "1,3"}, "",
       "libz8ppdev: Z8PPDEV_SIM: --sim-adapter 3: only 2 port(s) listed\n"},
      {{"--sim-ports", "2", "--sim-adapter", "1,2", "--sim-chip", "a.bin"}, "",
       "libz8ppdev: Z8PPDEV_SIM: --sim-chip: 2 adapters take a list of as many chip files "
       "(a.bin,b.bin), not \"a.bin\"\n"},
  };
  for (const Case& c : cases) {
    const PathRun run = RunRealPath("x", {c.sim, c.faults, false, std::nullopt});
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_EQ(run.err, c.message);
  }
}

// A claim of a port that another driver has claimed would sleep in the kernel, and stop every
// other program on every port meanwhile: no claim is made then. The library's look at the
// ports claims the first port that opens, so a held one is closed to it and it looks at the
// next; with no other port the run is refused (status 5) naming the holder, before anything
// reaches a port. The program's own claims are exclusive and refused where another driver
// is registered (the printer driver, loaded on a port, never lets go), and the other ports go
// on.
TEST(RealPathFaults, AHeldPortIsRefusedAtOnceNamingItsHolder) {
  SKIP_WITHOUT_PORT_ACCESS();
  const std::string wouldWait =
      ", and a claim of it would wait for it and stop every other parallel port's program "
      "meanwhile: ";
  const std::string byProgram = "parport0 (/dev/parport0) is held by another driver or program "
                                "(ppdev0)" + wouldWait + "end the program that uses the port, "
                                "then try again";
  const std::string byPrinter = "parport0 (/dev/parport0) is held by the printer driver (lp0)" +
                                wouldWait + "let it finish or free the port with: sudo modprobe -r lp";
  const std::string secondRefused =
      "z8prog: parport1 (/dev/parport1): /dev/parport1 is held by another driver or program (No "
      "such device or address); if it is the printer driver, free the port with: sudo modprobe "
      "-r lp\n";
  struct Case {
    const char* name;
    std::string faults;
    std::vector<std::string> sim, args;
    int status;
    std::string out, err;  // out: its start; err: whole
    bool touched;          // a port was written to
  };
  const std::vector<std::string> two = {"--sim-ports", "2"};
  const Case cases[] = {
      {"another program holds the first port", "held:1:600", {}, {"identify"}, 5,
       "identify: failed", "z8prog: " + byProgram + "\nz8prog: no parallel port could be opened\n",
       false},
      // The held first port is closed to the library's look, which goes on to the second.
      {"the adapter on the second port", "held:1:600", {"--sim-ports", "2", "--sim-adapter", "2"},
       {"identify", "--port", "LPT2"}, 0, "identify: ok, LPT2", "", true},
      {"the printer driver prints on the first port, the adapter on the second", "lp:1",
       {"--sim-ports", "2", "--sim-adapter", "2"}, {"identify"}, 0, "identify: ok, LPT2",
       "z8prog: parport0 (/dev/parport0): /dev/parport0 is held by another driver or program (No "
       "such device or address); if it is the printer driver, free the port with: sudo modprobe "
       "-r lp\n",
       true},
      {"the printer driver prints on the first port", "lp:1", {}, {"identify"}, 5,
       "identify: failed", "z8prog: " + byPrinter + "\nz8prog: no parallel port could be opened\n",
       false},
      {"the port check", "lp:1", {}, {"--check-ports"}, 5, byPrinter + "\n", "", false},
      {"the printer driver on the second port", "lp:2", two, {"identify"}, 0, "identify: ok, LPT1",
       secondRefused, true},
      {"another program holds the second port", "held:2:600", two, {"identify"}, 0,
       "identify: ok, LPT1", secondRefused, true},
  };
  for (const Case& c : cases) {
    const PathRun run = RunRealPath("", {c.sim, c.faults}, c.args);
    EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
    EXPECT_EQ(run.out.rfind(c.out, 0), 0u) << c.name << ": " << run.out;
    EXPECT_EQ(run.err, c.err) << c.name;
    EXPECT_EQ(!RegisterLines(run.deviceTrace).empty(), c.touched) << c.name;
  }
}

// A status read that fails is never taken for the chip's data: a read ends with status 5 at
// the failed read and writes no file.
TEST(RealPathFaults, AFailedStatusReadEndsTheRunAndIsNoData) {
  SKIP_WITHOUT_PORT_ACCESS();
  ChipFile chip(DistinctImage());
  const std::string out = TemporaryPath("failed-read.hex");
  std::filesystem::remove(out);
  // The 40th status read is in the chip's first bytes, past the adapter search's 32.
  const PathRun run = RunRealPath("", {{"--sim-chip", chip.Path()}, "eio:1:40"}, {"read", out});
  EXPECT_EQ(run.status, 5) << run.err;
  EXPECT_NE(run.err.find("z8prog: parport0 (/dev/parport0): the port stopped answering "
                         "(Input/output error)"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.out.rfind("read: failed at read, address ", 0), 0u) << run.out;
  EXPECT_FALSE(std::filesystem::exists(out));
  std::filesystem::remove(out);
}

// A port removed in the middle of a Lock, which only writes, is found at the end of its
// sequence at the latest, also where the port's descriptor is 0 (standard input closed,
// no trace file).
TEST(RealPathFaults, APortRemovedDuringALockIsFoundWithStandardInputClosed) {
  SKIP_WITHOUT_PORT_ACCESS();
  // A lock's run makes about 830 ioctls on the port, the adapter search about 620.
  for (const char* vanish : {"vanish:1:700", "vanish:1:800"}) {
    ChipFile chip(BlankImage());
    const std::string err = TemporaryPath("lock-err"), out = TemporaryPath("lock-out");
    const pid_t child = StartChild({Z8PROG_BINARY, "lock", "protect"}, {"/dev/null", out, err}, [&] {
      PreloadIntoProgram(Z8PPDEV_LIBRARY);
      setenv("Z8PPDEV_SIM", ("--sim-chip " + chip.Path()).c_str(), 1);
      setenv("Z8PPDEV_FAULT", vanish, 1);
      unsetenv("Z8PPDEV_STATE");
      unsetenv("Z8PPDEV_TRACE");
      close(0);
    });
    EXPECT_EQ(WaitForChild(child), 5) << vanish << ": " << ReadWholeFile(err);
    EXPECT_NE(ReadWholeFile(err).find("the port stopped answering (No such device)"),
              std::string::npos)
        << vanish << ": " << ReadWholeFile(err);
    EXPECT_EQ(ReadWholeFile(out).rfind("lock protect: failed at protect, ", 0), 0u)
        << vanish << ": " << ReadWholeFile(out);
    std::filesystem::remove(err);
    std::filesystem::remove(out);
  }
}

// A batch command on the real path with libz8crashat.so in front of the emulated device and
// its plan in the environment (Z8_CRASH_AT, Z8_PORT_GONE_AT: the port taken away at an exact
// control write): status, output, errors and the program's --trace.
struct PlannedRun {
  int status = -1;
  std::string out, err;
  std::vector<std::string> trace;
};

PlannedRun RunPlanned(const std::vector<std::string>& args, const std::string& chip,
                      const std::vector<std::pair<const char*, std::string>>& plan) {
  const std::string out = TemporaryPath("planned-out"), err = TemporaryPath("planned-err"),
                    trace = TemporaryPath("planned-trace");
  std::vector<std::string> all = {Z8PROG_BINARY};
  all.insert(all.end(), args.begin(), args.end());
  all.insert(all.end(), {"--trace", trace});
  const pid_t child = StartChild(all, {"/dev/null", out, err}, [&] {
    PreloadIntoProgram(std::string(Z8CRASHAT_LIBRARY) + ":" + Z8PPDEV_LIBRARY);
    setenv("Z8PPDEV_SIM", ("--sim-chip " + chip).c_str(), 1);
    for (const char* name : {"Z8PPDEV_FAULT", "Z8PPDEV_STATE", "Z8PPDEV_TRACE", "Z8_CRASH_AT",
                             "Z8_PORT_GONE_AT", "Z8_STALL_PULSE"})
      unsetenv(name);
    for (const auto& [name, value] : plan) setenv(name, value.c_str(), 1);
  });
  PlannedRun run;
  run.status = WaitForChild(child);
  run.out = ReadWholeFile(out);
  run.err = ReadWholeFile(err);
  std::istringstream lines(ReadWholeFile(trace));
  for (std::string line; std::getline(lines, line);) run.trace.push_back(line);
  for (const std::string& file : {out, err, trace}) std::filesystem::remove(file);
  return run;
}

bool IsControlWrite(const std::string& line) { return line.starts_with("out 037A "); }

// Between the steps of a sequence that only writes the port is asked whether it is still
// there: one taken away while the address counter is clocked on to a range's start (0700,
// some 14000 control writes over 3.6 s with nothing read) is found within a few clocks, not
// at the range's first read.
TEST(RealPathFaults, APortGoneWhileTheAddressIsClockedOnIsFoundAtOnce) {
  SKIP_WITHOUT_PORT_ACCESS();
  ChipFile chip(BlankImage());
  const PlannedRun identify = RunPlanned({"identify"}, chip.Path(), {});
  ASSERT_EQ(identify.status, 0) << identify.err;
  // Past the adapter search, before the clocking ends (wherever in the read's start it falls).
  const auto goneAt = std::count_if(identify.trace.begin(), identify.trace.end(), IsControlWrite) + 100;
  const std::string out = TemporaryPath("clocked.bin");
  const PlannedRun run = RunPlanned({"read", out, "--device", "z86e08", "--range", "700-7FF"},
                                    chip.Path(), {{"Z8_PORT_GONE_AT", std::to_string(goneAt)}});
  std::filesystem::remove(out);
  EXPECT_EQ(run.status, 5) << run.err;
  EXPECT_EQ(run.out.rfind("read: failed at read, address 0700, port LPT1 stopped answering", 0), 0u)
      << run.out;
  EXPECT_NE(run.err.find("the port stopped answering (No such device)"), std::string::npos) << run.err;
  // A few clocks in the check's 10 ms, then the emergency stop and the rest.
  EXPECT_LT(std::count_if(run.trace.begin(), run.trace.end(), IsControlWrite), goneAt + 1000);
}

// A stop signal whose emergency stop finds the port gone: the run keeps the signal's status
// (128 + N) and its stop message, which does not claim the voltages were switched off, and
// the port's message follows. The port goes at the first write after the option pulse's wait,
// the signal came at the write that began the pulse.
TEST(RealPathFaults, AStopThatFindsThePortGoneKeepsTheSignalsStatus) {
  SKIP_WITHOUT_PORT_ACCESS();
  ChipFile chip(BlankImage());
  const PlannedRun clean = RunPlanned({"lock", "protect"}, chip.Path(), {});
  ASSERT_EQ(clean.status, 0) << clean.err;
  const auto pulseWait = std::find(clean.trace.begin(), clean.trace.end(), "wait 200");
  ASSERT_NE(pulseWait, clean.trace.end());
  // The pulse's latch write: the store (05h) with the program line low, then two more.
  const auto before = std::count_if(clean.trace.begin(), pulseWait, IsControlWrite);
  ASSERT_EQ(*std::find_if(std::make_reverse_iterator(pulseWait), clean.trace.rend(), [](const std::string& l) {
    return l == "out 037A 05";
  }), "out 037A 05");
  ChipFile stopped(BlankImage());
  const PlannedRun run =
      RunPlanned({"lock", "protect"}, stopped.Path(),
                 {{"Z8_CRASH_AT", std::to_string(before - 2) + ":" + std::to_string(SIGTERM)},
                  {"Z8_PORT_GONE_AT", std::to_string(before + 1)}});
  EXPECT_EQ(run.status, 128 + SIGTERM) << run.err;
  EXPECT_EQ(run.out.rfind("lock protect: stopped by SIGTERM during protect", 0), 0u) << run.out;
  const std::string stop = "z8prog: stopped by SIGTERM during Lock (protect); ";
  ASSERT_EQ(run.err.find(stop), 0u) << run.err;
  const std::string stopLine = run.err.substr(0, run.err.find('\n'));
  EXPECT_EQ(stopLine.find("switched off"), std::string::npos) << stopLine;
  EXPECT_NE(run.err.find("\nz8prog: parport0 (/dev/parport0): the port stopped answering (No such device)"),
            std::string::npos)
      << run.err;
}

// A device trace that cannot be written in full is no record of the run: one that takes
// nothing ends the run at its first record with status 2; one cut short later (the file
// past its size limit here, as on a full disk) says how much was lost when the run ends.
TEST(RealPathFaults, ADeviceTraceCutShortIsSaid) {
  SKIP_WITHOUT_PORT_ACCESS();
  for (const std::string keys : {"", "x"}) {
    RealPathSetup full;
    full.deviceTrace = "/dev/full";
    const PathRun run = RunRealPath(keys, full, keys.empty() ? std::vector<std::string>{"identify"}
                                                             : std::vector<std::string>{});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err,
              "libz8ppdev: Z8PPDEV_TRACE /dev/full: cannot be written (No space left on device)\n");
    EXPECT_EQ(run.trace, std::vector<std::string>{});
  }
  RealPathSetup limited;
  limited.fileSizeLimit = 4096;  // room for the first line and the messages, not for the rest
  const PathRun run = RunRealPath("", limited, {"identify"});
  EXPECT_EQ(run.deviceTrace.size(), 1u);
  EXPECT_NE(run.err.find("libz8ppdev: Z8PPDEV_TRACE "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(": could not be written in full (File too large): "), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find(" records lost, from \""), std::string::npos) << run.err;
}

// No raw I/O address is touched without a listed port, and a failure is said once before the
// screen and once after it, not once per try.
TEST(RealPathFaults, NoListedPortTouchesNoPortAtAll) {
  const PathRun run = RunRealPath("x", {{"--sim-ports", "0"}, "", false, std::nullopt});
  EXPECT_EQ(CountLines(run.trace, "out "), 0);
  EXPECT_EQ(CountLines(run.trace, "in "), 0);
  EXPECT_EQ(Occurrences(run.err, "no parallel port found"), 2) << run.err;
}

// The port a user may not open, as a user who really lacks access: not root and not in the
// group lp. As root the run switches to nobody; a user who has access cannot test this.
TEST(RealPathFaults, UserWithoutAccessIsToldHowToGetIt) {
  std::optional<RunAs> user;
  if (HasPortAccess()) {
    std::string why;
    user = UserWithoutPortAccess(why);
    if (!user) GTEST_SKIP() << "this user may open the ports, and " << why;
  }
  const PathRun run = RunRealPath("x", {{}, "", false, user});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Occurrences(run.err, "z8prog: " + PermissionText + "\n"), 2) << run.err;
  EXPECT_EQ(RegisterLines(run.deviceTrace), std::vector<std::string>{});
}

}  // namespace
}  // namespace device_test
