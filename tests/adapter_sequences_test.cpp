// The chip sequences against the recording port: their exact latch traffic for small cases,
// pulse and clock counts, the progress cells and where they fall, and the buffer bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "tests/test_program.h"
#include "adapter/latches.h"
#include "adapter/lines.h"
#include "adapter/sequences.h"
#include "state/settings.h"
#include "buffer/data_buffer.h"
#include "platform/pc/bios.h"
#include "platform/pc/video.h"
#include "screen/primitives.h"
#include "tests/adapter_fixture.h"
#include "tests/screen_sequences.h"

namespace adapter_test {
namespace {

using Steps_ = std::vector<std::string>;

// For each progress cell, how many `what` steps came before it.
std::vector<int> CellsAfter(const Steps_& steps, const std::string& what) {
  std::vector<int> at;
  int seen = 0;
  for (const auto& s : steps) {
    if (s == what) ++seen;
    if (s == "cell") at.push_back(seen);
  }
  return at;
}

std::vector<int> Every(int first, int every, int count) {
  std::vector<int> v(count);
  for (int i = 0; i < count; ++i) v[i] = first + i * every;
  return v;
}

// `cells` followed by `filler` cells that came after `at` steps.
std::vector<int> Filled(std::vector<int> cells, int filler, int at) {
  cells.insert(cells.end(), filler, at);
  return cells;
}

// Lines parked after identification, then the cursor at column 15 of row 1 (where the
// program sequence puts it) so that only progress cells move it.
class AdapterSequences : public AdapterTraceTest {
 protected:
  void SetUp() override {
    AdapterTraceTest::SetUp();
    programAdapter.state.LatchImage = {0, 0xFE, 0xE4, 0xEC, 0x3F, 0xFF};
    GotoXY(15, 1);
    recorder.Clear();
  }
};

const Steps_ ReadPreambleTail = {L(1, 0xFC), L(2, 0xE4), L(4, 0x3F), L(3, 0xEC), L(4, 0x3D),
                                 L(1, 0xFC), L(3, 0xE4), L(2, 0xE6), L(2, 0xE4)};
const Steps_ Clock = {L(2, 0xE5), L(2, 0xE4), "wait 2"};
const Steps_ Park = {L(4, 0x3D), L(1, 0xFC), L(1, 0xFC), L(3, 0xEC),
                     L(3, 0xEC), L(4, 0x3F), L(1, 0xFE)};

TEST_F(AdapterSequences, ReadRangeOfOneByteAtFive) {
  port->presented = {0x5A};
  ReadRange(5, 5, 0);
  EXPECT_STEPS(
            Join({{L(4, 0x3F), L(4, 0x3F), L(1, 0xFC), L(4, 0x3F), L(4, 0x3F)},
                  ReadPreambleTail, Repeat(Clock, 5),
                  {L(2, 0xE0), L(1, 0xFC), L(3, 0xE4), "read", L(2, 0xE4)}, Clock, Park,
                  Repeat({"cell"}, 15)}));
  EXPECT_EQ(buffer.DataBuffer[0], 0x5A);
  EXPECT_EQ(buffer.DataBuffer[1], ErasedByte);
}

TEST_F(AdapterSequences, BlankScanStopsAtTheFirstByteThatIsNotBlank) {
  port->presented = {0x00};
  const SequenceResult r = BlankScan();
  EXPECT_EQ(FailedAt(r), 0);
  EXPECT_EQ(r.mismatch, (ByteMismatch{true, 0, 0xFF, 0x00}));
  // Option line before output enable, unlike the other reads; no cell.
  EXPECT_STEPS(Join({{L(4, 0x3F), L(1, 0xFC), L(4, 0x3F), L(4, 0x3F)}, ReadPreambleTail,
                           {L(1, 0xFC), L(3, 0xE4), L(2, 0xE0), "read", L(2, 0xE4)}, Clock,
                           Park}));
}

// The byte that ends the scan draws no cell, even where a blank one would have.
TEST_F(AdapterSequences, BlankScanDrawsNoCellForTheByteThatEndsIt) {
  struct Case { int used; std::vector<int> cellsAfter; };
  for (const Case& c : {Case{127, {}}, Case{128, {128}}}) {
    SCOPED_TRACE(c.used);
    SetUp();
    port->presented = std::deque<uint8_t>(c.used, 0xFF);
    port->presented.push_back(0x00);
    EXPECT_EQ(FailedAt(BlankScan()), c.used);
    EXPECT_EQ(CellsAfter(Steps(), "read"), c.cellsAfter);
  }
}

TEST_F(AdapterSequences, VerifyRangeOfOneByteAtZero) {
  buffer.DataBuffer[0] = 0x5A;
  port->presented = {0x5A};
  EXPECT_TRUE(VerifyRange(0, 0, 0).ok);
  EXPECT_STEPS(Join({{L(4, 0x3F), L(1, 0xFC), L(4, 0x3F), L(4, 0x3F)}, ReadPreambleTail,
                           {L(2, 0xE0), L(1, 0xFC), L(3, 0xE4), "read", L(2, 0xE4)}, Clock,
                           Park, Repeat({"cell"}, 15)}));
}

// A pulse of the program-mode byte sequence, with its read-back.
Steps_ Pulse(unsigned value) {
  return {L(5, value), L(4, 0xB4), L(1, 0xF8), "wait 1", L(1, 0xFC), L(5, 0xFF),
          L(4, 0xBC),  L(2, 0xE0), L(4, 0xBD), "read",   L(2, 0xE4), L(4, 0xBC)};
}

// Program mode from the parked state, up to the clear pulse; then the clock pulses that
// position the counter, and the raise of the supply to level 6.
const Steps_ ProgramPreamble = {L(4, 0x3F), L(1, 0xFC), L(4, 0x3F), L(4, 0x3F), L(1, 0xFC),
                                L(2, 0xE4), L(3, 0xEC), L(4, 0x3D), L(4, 0x3C), L(1, 0xFC),
                                L(3, 0xE4), L(2, 0xE6), L(2, 0xE4)};
const Steps_ SupplyToSix = {L(4, 0xBC)};
const Steps_ ProgramClosing = {L(4, 0xBD), L(3, 0xE4), L(4, 0xBF), L(1, 0xFC),
                               L(1, 0xFC), L(3, 0xEC), L(1, 0xFE), L(4, 0x3F)};

TEST_F(AdapterSequences, ProgramRangeOfOneByteThatMatchesAtOnce) {
  buffer.DataBuffer[0] = 0x5A;
  port->idle = 0x5A;
  EXPECT_TRUE(ProgramRange(0, 0, 0).ok);
  EXPECT_STEPS(Join({ProgramPreamble, SupplyToSix, Pulse(0x5A), Pulse(0x5A), Clock,
                     ProgramClosing, Repeat({"cell"}, 16)}));
  EXPECT_EQ(Shadows(), (std::vector<uint8_t>{0xFE, 0xE4, 0xEC, 0x3F, 0xFF}));
  // The cells stand from column 15 in yellow on light grey.
  const auto screen = VideoMemory(ColourTextSegment);
  for (int column = 14; column < 30; ++column) {
    EXPECT_EQ(screen[column], MakeCell(178, 0x7E)) << column;
  }
  EXPECT_EQ(CellCharacter(screen[30]), ' ');
}

TEST_F(AdapterSequences, ProgramRangeStartsAtColumnFifteenOfTheCursorRow) {
  SetWindow(2, 5, 80, 24);
  GotoXY(40, 3);
  ProgramRange(0, 0, 0);
  const auto screen = VideoMemory(ColourTextSegment);
  EXPECT_EQ(CellCharacter(screen[6 * 80 + 15]), 178);  // window column 15 is screen column 16
  EXPECT_EQ(CellCharacter(screen[6 * 80 + 14]), ' ');
}

// The whole traffic of one byte at address 3: three clocks to reach it, its pulses, the
// clock to the next address only when it was programmed, the closing, 16 filler cells.
TEST_F(AdapterSequences, ProgramRangePulsesUntilTheByteMatchesOrGivesUp) {
  struct Case {
    const char* name;
    int mismatches;  // read-backs that fail before the byte holds
    int pulses, result;
  };
  const Case cases[] = {
      {"first pulse: one extra", 0, 2, Ok},
      {"third pulse: no extra", 2, 3, Ok},
      {"25th pulse", 24, 25, Ok},
      {"never", 25, 25, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    buffer.DataBuffer[0] = 0x00;
    port->presented = std::deque<uint8_t>(c.mismatches, 0xFF);
    port->idle = 0x00;
    EXPECT_EQ(FailedAt(ProgramRange(3, 3, 0)), c.result);
    const bool programmed = c.result == Ok;
    EXPECT_STEPS(Join({ProgramPreamble, Repeat(Clock, 3), SupplyToSix,
                       Repeat(Pulse(0x00), c.pulses), programmed ? Clock : Steps_{},
                       ProgramClosing, Repeat({"cell"}, 16)}));
    EXPECT_EQ(Shadows(), (std::vector<uint8_t>{0xFE, 0xE4, 0xEC, 0x3F, 0xFF}));
  }
}

// 30 bytes: a cell after every 2. The failing byte is counted for the progress too, so its
// cell comes before the closing (the supply switched off: latch 1 FEh) like the others.
TEST_F(AdapterSequences, ProgramRangeStopsAtTheFailingByte) {
  buffer.DataBuffer.fill(0x00);
  port->presented = std::deque<uint8_t>(6, 0x00);  // bytes 0 to 2 take at once ...
  port->idle = 0xFF;                               // ... byte 3 never does
  EXPECT_EQ(FailedAt(ProgramRange(0, 29, 0)), 3);
  const Steps_ steps = Steps();
  EXPECT_EQ(CountOf(steps, "wait 1"), 3 * 2 + 25);
  EXPECT_EQ(CountOf(steps, "wait 2"), 3);
  EXPECT_EQ(CellsAfter(steps, L(1, 0xFE)), Filled({0, 0}, 14, 1));
}

// Under the Z86E08 device type ProgramRange checks, before its first pulse at 0400, that the
// counter has not wrapped to 0000 (a Z86E04 in the socket): it reads cells from 0400 on in
// program mode and compares them with the bytes it has just programmed from 0000 on. What
// the check adds to a Z86E08's traffic is those read-backs, and the counter brought back to
// 0400 where it had clocked on; a wrapped counter ends the range at 0400 with no pulse there.
TEST_F(AdapterSequences, ProgramRangeChecksForAWrappedCounterAt0400) {
  const Steps_ readBack = {L(2, 0xE0), L(4, 0xBD), "read", L(2, 0xE4), L(4, 0xBC)};
  // Supply to level 5, counter cleared and clocked to 0400, supply to level 6 again.
  const Steps_ back = Join({{L(4, 0x3C), L(2, 0xE6), L(2, 0xE4)}, Repeat(Clock, 0x400),
                            {L(4, 0xBC)}});
  const Steps_ clockedRead = Join({Clock, readBack});
  struct Case {
    const char* name;
    int16_t start;
    int blankBelow;             // buffer bytes from `start` on that are FFh (the rest 5Ah)
    std::deque<uint8_t> shown;  // what the cells from 0400 on read; then 00h
    Steps_ check;               // the steps the check adds before 0400 is pulsed
    bool wrapped;
  };
  const Case cases[] = {
      {"a Z86E08, blank at 0400: one read-back", 0, 0, {0xFF}, readBack, false},
      {"a Z86E08 holding at 0400 what 0000 holds: the next cell differs", 0, 0, {0x5A, 0xFF},
       Join({readBack, clockedRead, back}), false},
      {"a wrapped counter: 16 cells equal", 0, 0, std::deque<uint8_t>(16, 0x5A),
       Join({readBack, Repeat(clockedRead, 15)}), true},
      {"first bytes FFh: compared from the first other one", 0, 3, {0xFF},
       Join({Repeat(Clock, 3), readBack, back}), false},
      {"wrapped with three bytes below 0400: three cells", 0x3FD, 0,
       std::deque<uint8_t>(3, 0x5A), Join({Repeat(Clock, 0x3FD), readBack, clockedRead,
                                           clockedRead}), true},
      {"nothing but FFh programmed: no check", 0, 0x400, {}, {}, false},
      {"a range from 0400: nothing to compare", 0x400, 0, {}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    const int below = SmallChipSize - c.start;  // bytes programmed below 0400
    buffer.DataBuffer.fill(0x5A);
    std::fill_n(buffer.DataBuffer.begin(), c.blankBelow, 0xFF);
    buffer.DataBuffer[static_cast<size_t>(below)] = 0x00;  // the byte for 0400
    for (int i = 0; i < below; ++i) {
      port->presented.insert(port->presented.end(), 2, buffer.DataBuffer[static_cast<size_t>(i)]);
    }
    port->presented.insert(port->presented.end(), c.shown.begin(), c.shown.end());
    port->idle = 0x00;
    const SequenceResult result = ProgramRange(c.start, SmallChipSize, 0);
    EXPECT_EQ(FailedAt(result), c.wrapped ? 0x400 : Ok);
    EXPECT_EQ(result.counterWrapped, c.wrapped);
    Steps_ expected = Join({ProgramPreamble, Repeat(Clock, c.start), SupplyToSix});
    const auto append = [&expected](const Steps_& more) {
      expected.insert(expected.end(), more.begin(), more.end());
    };
    for (int i = 0; i < below; ++i) {
      const uint8_t v = buffer.DataBuffer[static_cast<size_t>(i)];
      append(Join({Pulse(v), Pulse(v), Clock}));
    }
    append(c.check);
    if (!c.wrapped) append(Join({Pulse(0x00), Pulse(0x00), Clock}));
    append(ProgramClosing);
    Steps_ steps = Steps();
    std::erase(steps, "cell");
    EXPECT_EQ(Lines(steps), Lines(expected));
    EXPECT_EQ(Shadows(), (std::vector<uint8_t>{0xFE, 0xE4, 0xEC, 0x3F, 0xFF}));
  }
}

TEST_F(AdapterSequences, ProgressCellsFallWhereTheCountsSay) {
  struct Case {
    const char* name;
    void (*run)();
    const char* counted;  // the step the cell positions are counted in
    std::vector<int> cellsAfter;
  };
  const int parked = 2048;  // reads or clocks of a whole pass: the cell came after the closing
  std::vector<int> programAll = Every(129, 129, 15);
  programAll.push_back(parked);
  const Case cases[] = {
      {"read all", [] { ReadRange(0, 2047, 0); }, "read", Every(129, 129, 15)},
      {"verify all", [] { EXPECT_TRUE(VerifyRange(0, 2047, 0).ok); }, "read",
       Every(130, 129, 15)},
      {"blank 2048", [] { EXPECT_TRUE(BlankScan().ok); }, "read", Every(128, 127, 16)},
      {"blank 1024",
       [] {
         programState.settings.DeviceTop = 1023;
         EXPECT_EQ(BlankScan(), SequenceResult{});
       },
       "read", Every(128, 127, 8)},
      {"program all", [] { EXPECT_TRUE(ProgramRange(0, 2047, 0).ok); }, "wait 2", programAll},
      {"verify, difference at 300",
       [] {
         buffer.DataBuffer[300] = 0x00;
         EXPECT_EQ(FailedAt(VerifyRange(0, 2047, 0)), 300);
       },
       "read", {130, 259, 301, 301, 301, 301, 301, 301, 301, 301, 301, 301, 301, 301, 301}},
      {"read into the last 48 bytes",
       [] {
         buffer.DataBuffer.fill(0x00);
         ReadRange(0, 2047, 2000);
         EXPECT_EQ(buffer.DataBuffer[1999], 0x00);
         EXPECT_EQ(buffer.DataBuffer[2000], 0xFF);
         EXPECT_EQ(buffer.DataBuffer[2047], 0xFF);
       },
       "read", std::vector<int>(15, 48)},
      {"program beyond the buffer", [] { EXPECT_EQ(FailedAt(ProgramRange(0, 2048, 0)), 0); }, "wait 1",
       std::vector<int>(16, 0)},
      // 16 bytes are one step; from 17 the step is a sixteenth, rounded up by 2 for the reads
      // only: 30 bytes give a cell every 3 bytes when read, every 2 when programmed.
      {"read 16", [] { ReadRange(0, 15, 0); }, "read", std::vector<int>(15, 16)},
      {"read 17", [] { ReadRange(0, 16, 0); }, "read", Filled(Every(2, 2, 8), 7, 17)},
      {"read 30", [] { ReadRange(0, 29, 0); }, "read", Filled(Every(3, 3, 10), 5, 30)},
      {"verify 30", [] { VerifyRange(0, 29, 0); }, "read",
       Filled(Every(4, 3, 9), 6, 30)},
      {"program 30", [] { ProgramRange(0, 29, 0); }, "wait 2",
       Filled(Every(2, 2, 15), 1, 30)},
      // Lengths whose sixteenth the rounding term alone decides: 29 bytes (13 mod 16) give a
      // step of 1 with the reads' 2 and would give 2 with 3; 31 bytes (15 mod 16) give 1 when
      // programmed and would give 2 with a rounding term of 1.
      {"read 29", [] { ReadRange(0, 28, 0); }, "read", Filled(Every(2, 2, 14), 1, 29)},
      {"verify 29", [] { VerifyRange(0, 28, 0); }, "read", Filled(Every(3, 2, 14), 1, 29)},
      {"program 31", [] { ProgramRange(0, 30, 0); }, "wait 2", Filled(Every(2, 2, 15), 1, 31)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    buffer.DataBuffer.fill(0xFF);
    port->idle = 0xFF;
    c.run();
    EXPECT_EQ(CellsAfter(Steps(), c.counted), c.cellsAfter);
  }
}

// No sequence touches DataBuffer outside 0..2047, whatever index it is given. The buffer
// holds FFh; where its side runs out the device holds 00h, as the memory around the buffer
// does after a reset, so a compare that left the buffer would go on matching.
TEST_F(AdapterSequences, BufferBoundsAreKept) {
  struct Case {
    const char* name;
    int (*run)();
    int blankBytes;  // device bytes of FFh before the 00h ones
    int result;
    int reads, pulses;
  };
  const Case cases[] = {
      {"verify runs off the end", [] { return FailedAt(VerifyRange(0, 10, 2040)); }, 8, 8, 9, 0},
      {"verify from a negative index", [] { return FailedAt(VerifyRange(0, 10, -1)); }, 0, 0, 1, 0},
      {"verify from past the end", [] { return FailedAt(VerifyRange(4, 10, 2048)); }, 0, 4, 1, 0},
      {"program runs off the end", [] { return FailedAt(ProgramRange(0, 10, 2040)); }, 16, 8, 16,
       16},
      {"program from a negative index", [] { return FailedAt(ProgramRange(0, 10, -5)); }, 0, 0, 0,
       0},
      {"read from a negative index",
       [] {
         ReadRange(0, 10, -1);
         return 0;
       },
       0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    buffer.DataBuffer.fill(0xFF);
    port->presented = std::deque<uint8_t>(c.blankBytes, 0xFF);
    port->idle = 0x00;
    EXPECT_EQ(c.run(), c.result);
    const Steps_ steps = Steps();
    EXPECT_EQ(CountOf(steps, "read"), c.reads);
    EXPECT_EQ(CountOf(steps, "wait 1"), c.pulses);
    EXPECT_EQ(Shadows(), (std::vector<uint8_t>{0xFE, 0xE4, 0xEC, 0x3F, 0xFF}));
  }
}

// Right after the identification latch 4 still holds 7Fh (read path off), which tells the
// order of the preambles' data-drive and read-path writes apart: from the parked 3Fh both
// orders write the same bytes.
TEST_F(AdapterSequences, FirstSequenceAfterTheIdentificationWritesItsPreambleInOrder) {
  struct Case {
    const char* name;
    void (*run)();
    Steps_ start;  // the first steps: up to the read path switched on
  };
  // EnterReadMode: supply level 5, power on, data drive off, read path on.
  const Steps_ readMode = {L(4, 0x7F), L(1, 0xFC), L(4, 0x7F), L(4, 0x3F)};
  const Case cases[] = {
      {"read", [] { ReadRange(0, 0, 0); },
       {L(4, 0x7F), L(4, 0x7F), L(1, 0xFC), L(4, 0x7F), L(4, 0x3F)}},
      {"blank", [] { BlankScan(); }, readMode},
      {"verify", [] { VerifyRange(0, 0, 0); }, readMode},
      {"program", [] { ProgramRange(0, 0, 0); }, {L(4, 0x7F), L(1, 0xFC), L(4, 0x7F), L(4, 0x3F)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    programAdapter.state.LatchImage = {0, 0xFE, 0xE4, 0xEC, 0x7F, 0xFF};  // as the identification leaves it
    port->idle = 0x00;
    c.run();
    const Steps_ steps = Steps();
    ASSERT_GE(steps.size(), c.start.size());
    EXPECT_EQ(Lines(Steps_(steps.begin(), steps.begin() + static_cast<long>(c.start.size()))),
              Lines(c.start));
  }
}

// The cursor is hidden before the first port write of a programming run and stays so.
TEST_F(AdapterSequences, ProgramRangeHidesTheCursorWhileItRuns) {
  static bool shownAtAWrite;
  shownAtAWrite = false;
  CursorOn();
  port->onWrite = [] {
    uint8_t start = 0, end = 0;
    BiosGetCursorType(start, end);
    shownAtAWrite = shownAtAWrite || start <= end;
  };
  ProgramRange(0, 3, 0);
  port->onWrite = nullptr;
  EXPECT_FALSE(shownAtAWrite);
  uint8_t start = 0, end = 0;
  BiosGetCursorType(start, end);
  EXPECT_GT(start, end) << "cursor shown after the run";
}

TEST_F(AdapterSequences, RangeOfAPartReportsSuccessAsDeviceTopPlusOne) {
  buffer.DataBuffer.fill(0xFF);
  EXPECT_TRUE(VerifyRange(100, 200, 0).ok);
  EXPECT_EQ(CountOf(Steps(), "wait 2"), 100 + 101);
  programState.settings.DeviceTop = 1023;
  EXPECT_TRUE(VerifyRange(100, 200, 0).ok);
  EXPECT_TRUE(ProgramRange(100, 200, 0).ok);
}

}  // namespace
}  // namespace adapter_test
