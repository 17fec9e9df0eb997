#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "adapter/latches.h"
#include "tests/test_program.h"
#include "platform/pc/backend.h"
#include "platform/pc/bios.h"
#include "platform/pc/console.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/key_script.h"
#include "platform/pc/snapshots.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/pc_state.h"
#include "platform/pc/port_io.h"
#include "platform/pc/program_end.h"
#include "platform/pc/timing.h"
#include "platform/pc/trace.h"
#include "platform/pc/video.h"
#include "tests/headless_run.h"

namespace {

// Key bytes are 0 to 255, so -1 cannot be mistaken for one.
constexpr int SnapStep = -1;  // stands for a <Snap> step in the expected tables

std::vector<int> Steps(const std::vector<ScriptStep>& steps) {
  std::vector<int> out;
  for (const ScriptStep& step : steps) out.push_back(step.snapshot ? SnapStep : step.key);
  return out;
}

TEST(KeyScript, CharactersNamedKeysAndSnapshots) {
  // An extended key becomes two steps, 0 and then its scan code, as a program reads it. Line ends
  // in a script are dropped, so only <Enter> yields 13, and a byte such as 0xC4 must come out as
  // 196, not as a negative number.
  struct Case { const char* script; std::vector<int> steps; };
  const Case cases[] = {
      {"aZ 9", {'a', 'Z', ' ', '9'}},
      {"a\r\nb\nc\r", {'a', 'b', 'c'}},
      {"<Enter><Esc><Bksp><Tab><lt>>", {13, 27, 8, 9, '<', '>'}},
      {"<Up><Down><Left><Right><Home><End><PgUp><PgDn><Ins><Del>",
       {0, 72, 0, 80, 0, 75, 0, 77, 0, 71, 0, 79, 0, 73, 0, 81, 0, 82, 0, 83}},
      {"<C-Home><C-End><Alt-A><F1><F10>", {0, 119, 0, 117, 0, 30, 0, 59, 0, 68}},
      {"x<Snap><Snap>\n<Enter>", {'x', SnapStep, SnapStep, 13}},
      {"\x01\xC4", {1, 0xC4}},
  };
  for (const Case& c : cases) {
    std::vector<ScriptStep> steps;
    std::string error;
    ASSERT_TRUE(ParseKeyScript(c.script, steps, error)) << c.script << ": " << error;
    EXPECT_EQ(Steps(steps), c.steps) << c.script;
  }
}

TEST(KeyScript, UnknownOrUnclosedNamesAreRefused) {
  // Names are case-sensitive, and a name must close before the line ends.
  for (const char* script : {"<Foo>", "ab<enter>", "<F11>", "<>", "a<b", "<Up\n>"}) {
    std::vector<ScriptStep> steps;
    std::string error;
    EXPECT_FALSE(ParseKeyScript(script, steps, error)) << script;
    EXPECT_NE(error, "") << script;
  }
  std::vector<ScriptStep> steps;
  std::string error;
  ParseKeyScript("ok<Nope>", steps, error);
  EXPECT_NE(error.find("<Nope>"), std::string::npos) << error;
}

TEST(Snapshots, GlyphsAndAttributeBytes) {
  VideoCells cells;
  cells.fill(MakeCell(' ', 0x07));
  const uint8_t row1[] = {196, 0, 'A', 24, 179, 218, 178, '~', 127, 255};
  // The first ten cells get attributes 0x10 to 0x19, all different, so a swapped or shifted cell
  // would show in the attribute snapshot.
  for (int i = 0; i < 10; ++i) cells[i] = MakeCell(row1[i], static_cast<uint8_t>(0x10 + i));
  cells[ScreenCells - 1] = MakeCell('z', 0x8F);

  const std::string screen = FormatScreenSnapshot(cells);
  EXPECT_EQ(SnapshotRow(screen, 1), "─ A↑│┌▓~⌂\u00A0" + std::string(70, ' '));
  EXPECT_EQ(SnapshotRow(screen, 25), std::string(79, ' ') + "z");
  EXPECT_EQ(std::count(screen.begin(), screen.end(), '\n'), 25);

  const std::string attrs = FormatAttrSnapshot(cells);
  // Each cell takes two hex digits: ten cells fill 20 characters, the 07 after them belongs to
  // cell 11, and a full row is 160 long.
  EXPECT_EQ(SnapshotRow(attrs, 1).substr(0, 22), "10111213141516171819" "07");
  EXPECT_EQ(SnapshotRow(attrs, 1).size(), 160u);
  EXPECT_EQ(SnapshotAttr(attrs, 80, 25), 0x8F);
  EXPECT_EQ(std::count(attrs.begin(), attrs.end(), '\n'), 25);
}

// A register set that records what reaches it.
struct FakePort : ParallelPortRegisters {
  // Belongs to the test and must outlive the port, which is moved into the PC and can then be
  // observed only through this log.
  std::vector<std::string>* log;
  explicit FakePort(std::vector<std::string>* l) : log(l) {}
  void WriteData(uint8_t v) override { log->push_back("data " + std::to_string(v)); }
  void WriteControl(uint8_t v) override { log->push_back("control " + std::to_string(v)); }
  uint8_t ReadStatus() override { return 0x78; }
};

TEST(PortIo, DispatchShadowsAndTrace) {
  std::vector<std::string> reached;
  PcSetup setup;
  setup.backend = MakeHeadlessBackend({}, false);
  setup.ports[0] = std::make_unique<FakePort>(&reached);
  setup.portBase[0] = 0x378;
  setup.portBase[1] = 0x278;  // no port behind it: not listed
  InstallPc(std::move(setup));
  const std::string tracePath = TemporaryPath("trace");
  OpenTrace(tracePath);

  const Microseconds start = Now();
  PortOut(0x378, 0x55);
  PortOut(0x37A, 0x0B);
  // The write is dropped before it reaches the port, yet it is still traced, as is the one to the
  // unlisted address.
  PortOut(0x379, 0x12);  // status is read-only
  PortOut(0x278, 0x01);  // nothing listed there
  // A zero wait leaves no trace line and does not move the clock; only the 2 ms wait counts,
  // giving the 2000 microseconds expected below.
  Delay(0);
  Delay(2);
  // A braced list is evaluated from left to right, which fixes the order of the "in" lines in the
  // trace. Data and control give back the bytes last written, while addresses outside a listed
  // port's three registers read FFh.
  const uint8_t values[] = {PortIn(0x378), PortIn(0x379), PortIn(0x37A), PortIn(0x27A), PortIn(0x37B)};
  CloseTrace();

  EXPECT_EQ(reached, (std::vector<std::string>{"data 85", "control 11"}));
  EXPECT_EQ(BiosLptBase(1), 0x378);
  EXPECT_EQ(BiosLptBase(2), 0);  // a base without a port is no port
  EXPECT_EQ(std::vector<int>(std::begin(values), std::end(values)),
            (std::vector<int>{0x55, 0x78, 0x0B, 0xFF, 0xFF}));
  EXPECT_EQ(Now() - start, Microseconds{2000});  // virtual time
  EXPECT_EQ(ReadWholeFile(tracePath),
            "out 0378 55\nout 037A 0B\nout 0379 12\nout 0278 01\nwait 2\n"
            "in 0378 55\nin 0379 78\nin 037A 0B\nin 027A FF\nin 037B FF\n");
  std::remove(tracePath.c_str());
}

// The trace gathers in memory and reaches its file in blocks: never while a pulse runs,
// once a block has gathered outside one, and all of it at a key wait.
TEST(Trace, WrittenOutBetweenPulsesAndAtKeyWaits) {
  PcSetup setup;
  setup.backend = MakeHeadlessBackend({ScriptStep{false, 'q'}}, false);
  InstallPc(std::move(setup));
  const std::string tracePath = TemporaryPath("trace");
  OpenTrace(tracePath);
  const auto written = [&tracePath] { return ReadWholeFile(tracePath).size(); };
  const std::string line(63, 'x');  // 64 bytes with its line end

  SetPulseRunning(true);
  // 4096 lines of 64 bytes make 262144 bytes, and even that much must stay in memory while the
  // pulse runs.
  for (int i = 0; i < 4096; ++i) TraceLine(line);
  EXPECT_EQ(written(), 0u);
  SetPulseRunning(false);
  TraceLine(line);
  EXPECT_EQ(written(), 4097u * 64);
  // Six characters and a line end are 7 bytes, too few for a block, so the file does not grow
  // until ReadKey writes them out.
  TraceLine("wait 2");
  EXPECT_EQ(written(), 4097u * 64);
  EXPECT_EQ(ReadKey(), 'q');
  EXPECT_EQ(written(), 4097u * 64 + 7);
  EXPECT_TRUE(CloseTrace());
  InstallPc(PcSetup{});
  std::remove(tracePath.c_str());
}

// Echoes printable keys to the screen and keeps every key byte read.
std::vector<int> keysRead;
void EchoKeys() {
  WriteText("ready");
  // Only q leaves the loop from inside; otherwise the run ends within ReadKey once the script is
  // used up.
  for (;;) {
    const uint8_t key = ReadKey();
    keysRead.push_back(key);
    if (key >= 32 && key < 127) WriteChar(key);
    if (key == 'q') return;
    if (key == '!') WriteChar(7);
  }
}

TEST(HeadlessRun, KeysSnapshotsAndStatus) {
  keysRead.clear();
  // Up arrives as 0 and 72: the 0 is not printable, but 72 is echoed as H. Each <Snap> is met by
  // the ReadKey after the preceding echo, so the first screen already shows the a.
  HeadlessRun run = RunHeadlessProgram(EchoKeys, "a<Snap>b<Up>!<Snap>");
  EXPECT_EQ(run.status, 3);  // the script was used up
  EXPECT_EQ(keysRead, (std::vector<int>{'a', 'b', 0, 72, '!'}));
  ASSERT_EQ(run.screens.size(), 3u);  // two asked for, then the last one
  ASSERT_EQ(run.attrs.size(), 3u);
  EXPECT_EQ(SnapshotRow(run.screens[0], 1), "readya" + std::string(74, ' '));
  EXPECT_EQ(SnapshotRow(run.screens[1], 1), "readyabH!" + std::string(71, ' '));  // 72 is H
  EXPECT_EQ(run.screens[2], run.screens[1]);
  EXPECT_EQ(SnapshotAttr(run.attrs[2], 1, 1), 0x07);
  EXPECT_EQ(CountLines(run.trace, "bell"), 1);

  keysRead.clear();
  // q is echoed and ends the program before <Snap> is reached, so only the closing screen is kept.
  run = RunHeadlessProgram(EchoKeys, "xq<Snap>");
  EXPECT_EQ(run.status, 0);  // ended by itself
  ASSERT_EQ(run.screens.size(), 1u);
  EXPECT_EQ(SnapshotRow(run.screens[0], 1).substr(0, 7), "readyxq");
}

// Each run starts on a fresh PC, whatever the run before left behind.
void LeaveStateBehind() {
  // The text starts at screen column 10, row 10, the very cell that LookAtState reads at index 9 *
  // 80 + 9; a screen carried over would show an l there.
  SetWindow(10, 10, 20, 20);
  SetTextAttr(0x4E);
  WriteText("left over");
  BiosSetCursorType(1, 0);
  EndProgram(0);
}
struct FreshState {
  WindowRect window;
  uint8_t attr;
  uint16_t cell;
  uint8_t cursorStart, cursorEnd;
};
FreshState seen;
void LookAtState() {
  seen = {CurrentWindow(), GetTextAttr(), VideoMemory(ColourTextSegment)[9 * 80 + 9], 0, 0};
  BiosGetCursorType(seen.cursorStart, seen.cursorEnd);
}

TEST(HeadlessRun, EveryRunStartsOnAFreshPc) {
  EXPECT_EQ(RunHeadlessProgram(LeaveStateBehind, "").status, 0);
  EXPECT_EQ(RunHeadlessProgram(LookAtState, "").status, 0);
  EXPECT_EQ(seen.window.x1, 1);
  EXPECT_EQ(seen.window.y2, 25);
  EXPECT_EQ(seen.attr, 0x07);
  EXPECT_EQ(seen.cell, MakeCell(' ', 0x07));
  EXPECT_EQ(seen.cursorStart, 6);
  EXPECT_EQ(seen.cursorEnd, 7);
}

int emergencyStops = 0;
void CountStop() { ++emergencyStops; }
void SignalDuringWait() {
  SetEmergencyStop(CountStop);
  // raise returns only after the handler has run, so the signal is already noted when the text is
  // written. The text still appears, Delay(5) still reaches the trace, and the run ends there with
  // 128 + SIGTERM.
  std::raise(SIGTERM);  // only noted; honoured at the next wait
  WriteText("after the signal");
  Delay(5);
  WriteText("never here");
}
void FailFatally() {
  SetEmergencyStop(CountStop);
  FatalError("the port stopped answering");
}

TEST(HeadlessRun, SignalsAndFatalErrorsRunTheEmergencyStop) {
  emergencyStops = 0;
  HeadlessRun run = RunHeadlessProgram(SignalDuringWait, "");
  EXPECT_EQ(run.status, 128 + SIGTERM);
  EXPECT_EQ(emergencyStops, 1);
  ASSERT_EQ(run.screens.size(), 1u);
  EXPECT_EQ(SnapshotRow(run.screens[0], 1).substr(0, 16), "after the signal");
  EXPECT_EQ(CountLines(run.trace, "wait 5"), 1);

  emergencyStops = 0;
  run = RunHeadlessProgram(FailFatally, "");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(emergencyStops, 1);
}

TEST(HeadlessClock, VirtualWaitsOnlyMoveTheClock) {
  const auto virtualBackend = MakeHeadlessBackend({}, false);
  virtualBackend->Wait(500);
  virtualBackend->Wait(1);
  EXPECT_EQ(virtualBackend->Now(), Microseconds{501000});
}

// A key that arrives together with a stop signal: the stop wins, the key is not acted on.
struct SignalWithKeyBackend final : Backend {
  // The signal is noted before the byte is returned, so ReadKey has to look for a stop after the
  // backend call as well; a check made only beforehand would let x through.
  uint8_t ReadKeyByte() override {
    std::raise(SIGHUP);
    return 'x';
  }
  void Wait(uint16_t) override {}
  Microseconds Now() override { return Microseconds{0}; }
  void Bell() override {}
  void RunShell() override {}
};

TEST(HeadlessRun, ASignalDuringAKeyWaitEndsTheRunBeforeTheKeyIsUsed) {
  PcSetup setup;
  setup.backend = std::make_unique<SignalWithKeyBackend>();
  InstallPc(std::move(setup));
  // Clears any stop noted earlier, then puts the handlers in place before ReadKey; without them
  // SIGHUP's default action would kill the test process.
  ResetStopState();
  InstallStopSignals();
  emergencyStops = 0;
  SetEmergencyStop(CountStop);
  // Stays -1 if ReadKey returns the key instead of throwing, which the check below then reports.
  int status = -1;
  try {
    ReadKey();
  } catch (const ProgramEnded& end) {
    status = end.status;
  }
  RestoreStopSignals();
  ResetStopState();
  UninstallPc();
  EXPECT_EQ(status, 128 + SIGHUP);
  EXPECT_EQ(emergencyStops, 1);
}

// Breaks one electrical rule of the simulated adapter: both mode-line bits 0.
void BreakTheModeLine() {
  SelectPort(programAdapter, 0x378);
  WriteLatch(programAdapter, 3, 0x2C);  // L3.7 := 0
  WriteLatch(programAdapter, 4, 0xFD);  // L4.1 := 0
}

TEST(HeadlessRun, SimulatorFaultsFollowTheirWriteInTheTraceAndAreCountedAtTheEnd) {
  ResetProgramState();  // no pulse figures left by an earlier run in this process
  testing::internal::CaptureStderr();
  const HeadlessRun run = RunHeadlessProgram(BreakTheModeLine, "");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(run.status, 0);
  const auto fault = std::find(run.trace.begin(), run.trace.end(), "fault mode line: both bits 0");
  ASSERT_NE(fault, run.trace.end());
  // Guards the step back to the line before the fault, which would be invalid at the first
  // element.
  ASSERT_NE(fault, run.trace.begin());
  EXPECT_EQ(*(fault - 1), "out 037A 06");  // the rising latch-clock edge that stored latch 4
  EXPECT_EQ(CountLines(run.trace, "fault"), 1);
  EXPECT_EQ(err, "z8prog: the simulator saw 1 electrical fault\n");
}

}  // namespace
