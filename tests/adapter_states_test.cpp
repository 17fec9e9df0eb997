// Start-up, identification, shutdown and the emergency stop: their exact latch writes and the
// shadows they leave.
#include <gtest/gtest.h>

#include "tests/test_program.h"
#include "adapter/emergency_stop.h"
#include "adapter/identification.h"
#include "adapter/latches.h"
#include "adapter/lines.h"
#include "adapter/sequences.h"
#include "state/settings.h"
#include "buffer/data_buffer.h"
#include "tests/adapter_fixture.h"
#include "tests/screen_sequences.h"

namespace adapter_test {
namespace {

using Steps_ = std::vector<std::string>;

// The eight digits of `id` as data bytes; the high half (dropped by the reader) set to junk.
std::deque<uint8_t> IdBytes(std::string_view id) {
  std::deque<uint8_t> bytes;
  for (char c : id) bytes.push_back(static_cast<uint8_t>(0xA0 | (c <= '9' ? c - '0' : c - 'A' + 10)));
  return bytes;
}

Steps_ IdentificationSteps() {
  Steps_ s = {L(4, 0x3F), L(1, 0xFF), L(3, 0x8C), L(1, 0xFE), L(4, 0x3F), L(4, 0x3F)};
  for (unsigned latch2 : {0x04, 0x24, 0x44, 0x64, 0x84, 0xA4, 0xC4, 0xE4}) {
    s.insert(s.end(), {L(2, latch2), L(3, 0x8C), "read"});
  }
  s.insert(s.end(), {L(3, 0xEC), L(4, 0x7F)});
  return s;
}

using AdapterStates = AdapterTraceTest;

TEST_F(AdapterStates, StartupWritesTheRestingSequence) {
  programAdapter.state.LatchImage = {0, 0, 0, 0, 0, 0};  // whatever was there before
  AdapterStartup(programAdapter);
  EXPECT_STEPS((Steps_{L(1, 0xFF), L(2, 0x04), L(3, 0xAC), L(4, 0xFF), L(5, 0xFF),
                             L(4, 0xBF), L(4, 0xBF), L(4, 0x3F), L(1, 0xFD), L(1, 0xFD),
                             L(3, 0xAC), L(4, 0x3F), L(2, 0x04), L(1, 0xFD), L(3, 0xAC),
                             L(1, 0xFF)}));
  EXPECT_EQ(Shadows(), (std::vector<uint8_t>{0xFF, 0x04, 0xAC, 0x3F, 0xFF}));
}

TEST_F(AdapterStates, IdentificationReadsEightDigitsAndRestoresTheSelection) {
  AdapterStartup(programAdapter);
  recorder.Clear();
  port->presented = IdBytes(ExpectedAdapterId);
  EXPECT_TRUE(ReadAdapterId(programAdapter));
  EXPECT_STEPS(IdentificationSteps());
  EXPECT_EQ(Shadows(), (std::vector<uint8_t>{0xFE, 0xE4, 0xEC, 0x7F, 0xFF}));

  // Called again it writes the same and leaves the same state.
  recorder.Clear();
  port->presented = IdBytes(ExpectedAdapterId);
  EXPECT_TRUE(ReadAdapterId(programAdapter));
  Steps_ again = IdentificationSteps();
  again[0] = L(4, 0x7F);  // the read path was off this time
  again[1] = L(1, 0xFE);
  EXPECT_STEPS(again);
  EXPECT_EQ(Shadows(), (std::vector<uint8_t>{0xFE, 0xE4, 0xEC, 0x7F, 0xFF}));
}

TEST_F(AdapterStates, IdentificationComparesTheDigitsExactly) {
  struct Case { std::deque<uint8_t> bytes; bool ok; };
  const Case cases[] = {
      {IdBytes(ExpectedAdapterId), true},
      {{}, false},                            // nothing driven: "FFFFFFFF"
      {IdBytes("47E08A24"), false},           // last digit differs
      {{0x04, 0x07, 0x0E, 0x00, 0x08, 0x0A, 0x02, 0x05}, true},  // high half ignored
  };
  static_assert(ExpectedAdapterId.size() == 8);
  for (const Case& c : cases) {
    AdapterStartup(programAdapter);
    port->presented = c.bytes;
    EXPECT_EQ(ReadAdapterId(programAdapter), c.ok);
  }
}

TEST_F(AdapterStates, ShadowsAfterEachKindOfSequence) {
  programState.settings.DeviceTop = 1023;
  port->idle = 0xFF;
  struct Case { const char* name; void (*run)(); std::vector<uint8_t> shadows; };
  const Case cases[] = {
      {"start-up", [] {}, {0xFF, 0x04, 0xAC, 0x3F, 0xFF}},
      {"identification", [] { ReadAdapterId(programAdapter); }, {0xFE, 0xE4, 0xEC, 0x7F, 0xFF}},
      {"read", [] { ReadAdapterId(programAdapter); ReadRange(0, 3, 0); }, {0xFE, 0xE4, 0xEC, 0x3F, 0xFF}},
      {"blank", [] { ReadAdapterId(programAdapter); BlankScan(); }, {0xFE, 0xE4, 0xEC, 0x3F, 0xFF}},
      {"verify", [] { ReadAdapterId(programAdapter); VerifyRange(0, 3, 0); }, {0xFE, 0xE4, 0xEC, 0x3F, 0xFF}},
      {"program", [] { ReadAdapterId(programAdapter); ProgramRange(0, 3, 0); }, {0xFE, 0xE4, 0xEC, 0x3F, 0xFF}},
      {"protect", [] { ReadAdapterId(programAdapter); BlankScan(); ProgramProtect(programAdapter); },
       {0xDE, 0xE4, 0xEC, 0x3F, 0xFF}},
      {"low noise", [] { ReadAdapterId(programAdapter); BlankScan(); ProgramLowNoise(programAdapter); },
       {0xDE, 0xE4, 0xEC, 0x3F, 0xFF}},
      {"shutdown", [] { ReadAdapterId(programAdapter); AdapterShutdown(programAdapter); }, {0x7E, 0xE4, 0xEC, 0x7F, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdapterStartup(programAdapter);
    buffer.DataBuffer.fill(0xFF);
    c.run();
    EXPECT_EQ(Shadows(), c.shadows);
  }
}

// From the parked state after a read; the supply goes on before the programming voltage.
// `l4` is latch 4 from the mode-line step to the end of
// the pulse: mode line at 12 (BCh) for protect, at 5 (BEh) for low noise.
Steps_ OptionSteps(unsigned l4) {
  return {L(4, 0x3F), L(4, 0x3F), L(1, 0xFC), L(4, 0x3E), L(1, 0xFC), L(3, 0xEC), L(2, 0xE4),
          L(3, 0xEC), L(4, 0x3E), L(1, 0xFC), "wait 1",   L(4, 0xBE), L(3, 0xEC), L(4, l4),
          L(3, 0xEC), L(1, 0xDC), L(4, l4),   L(4, l4),   L(1, 0xD8), "wait 200", L(1, 0xDC),
          L(3, 0xEC), L(4, 0xBE), "wait 20",  L(4, 0xBF), L(4, 0x3F), L(1, 0xDE)};
}

TEST_F(AdapterStates, OptionProgrammingDiffersOnlyInTheModeLine) {
  struct Case { const char* name; void (*run)(Adapter&); unsigned l4; };
  for (const Case& c : {Case{"protect", ProgramProtect, 0xBC}, Case{"low noise", ProgramLowNoise, 0xBE}}) {
    SCOPED_TRACE(c.name);
    programAdapter.state.LatchImage = {0, 0xFE, 0xE4, 0xEC, 0x3F, 0xFF};
    recorder.Clear();
    c.run(programAdapter);
    EXPECT_STEPS(OptionSteps(c.l4));
  }
}

TEST_F(AdapterStates, ShutdownClearsLatchOneBitSevenAndTurnsThePathsOff) {
  AdapterStartup(programAdapter);
  ReadAdapterId(programAdapter);
  BlankScan();
  recorder.Clear();
  AdapterShutdown(programAdapter);
  EXPECT_STEPS((Steps_{L(1, 0x7E), L(4, 0x7F), L(4, 0x7F)}));
}

// The pulse ended first (program line high, latch 5 FFh, data drive off) with the programming
// voltage still on, then the programming voltage off, the lines parked, the supply last.
const Steps_ StopFromAPulse = {L(1, 0xFC), L(5, 0xFF), L(4, 0xBC), L(4, 0xBD), L(3, 0xE4),
                               L(4, 0xBF), L(1, 0xFC), L(3, 0xEC), L(1, 0xFE), L(4, 0x3F)};

TEST_F(AdapterStates, EmergencyStopTakesVppOffAndParksTheLines) {
  // The lines as they stand during a program pulse.
  programAdapter.state.LatchImage = {0, 0xF8, 0xE4, 0xE4, 0xB4, 0xFF};
  AdapterEmergencyStop(programAdapter);
  EXPECT_STEPS(StopFromAPulse);
  EXPECT_EQ(Shadows(), (std::vector<uint8_t>{0xFE, 0xE4, 0xEC, 0x3F, 0xFF}));
}

// A port that fails at the stop's first write, as a fatal error does: the platform's fatal
// path asks for the stop again from inside it, and later the stop must still work.
TEST_F(AdapterStates, EmergencyStopSurvivesAFailureInsideItself) {
  programAdapter.state.LatchImage = {0, 0xF8, 0xE4, 0xE4, 0xB4, 0xFF};
  port->onWrite = [] {
    AdapterEmergencyStop(programAdapter);  // nested: returns at once
    throw ProgramEnded{1};
  };
  EXPECT_THROW(AdapterEmergencyStop(programAdapter), ProgramEnded);
  EXPECT_TRUE(recorder.events.empty());
  port->onWrite = nullptr;
  AdapterEmergencyStop(programAdapter);
  EXPECT_STEPS(StopFromAPulse);
}

}  // namespace
}  // namespace adapter_test
