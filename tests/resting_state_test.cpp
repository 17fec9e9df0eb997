// The resting rule from any control value a run can leave: every value of the four lines,
// among them each latch's select code with the clock high (a crash in the middle of a latch
// write leaves one), and values with the register bits above the lines set.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "adapter/latches.h"
#include "platform/ports/resting_state.h"

namespace {

constexpr uint8_t Clock = 0x04, Select = 0x0B, Lines = 0x0F, UnusedCode = 0x08;

// A port that records what is written to it.
class RecordingPort : public ParallelPortRegisters {
 public:
  void WriteData(uint8_t) override { ++dataWrites; }
  void WriteControl(uint8_t value) override { writes.push_back(value); }
  uint8_t ReadStatus() override { return 0; }
  std::vector<uint8_t> writes;
  int dataWrites = 0;
};

std::string Hex(uint8_t value) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

TEST(RestingState, FromEveryControlValueNoWriteStoresALatchAndItEndsAt0C) {
  std::vector<uint8_t> starts;
  for (int value = 0; value <= 0x0F; ++value) starts.push_back(static_cast<uint8_t>(value));
  for (size_t latch = 1; latch <= 5; ++latch) starts.push_back(SelectCodes[latch] | Clock);
  starts.push_back(0x1C);  // the interrupt-enable bit is no line
  starts.push_back(0x2F);  // nor is the data direction
  for (const uint8_t start : starts) {
    RecordingPort port;
    LeaveAtRest(port, start);
    SCOPED_TRACE("from " + Hex(start));
    uint8_t before = start & Lines;
    for (const uint8_t written : port.writes) {
      const uint8_t value = written & Lines;
      EXPECT_EQ(written, value) << "only the lines are written";
      const bool rising = !(before & Clock) && (value & Clock);
      const bool selectChanges = ((before ^ value) & Select) != 0;
      // The select bits change only with the clock low before and after, so that the
      // adapter's decoder passes no other code with its clock high.
      EXPECT_FALSE(selectChanges && ((before | value) & Clock))
          << Hex(before) << " to " << Hex(value) << ": the select bits change with the clock high";
      EXPECT_FALSE(rising && selectChanges)
          << Hex(before) << " to " << Hex(value) << ": the clock rises while the select bits change";
      EXPECT_FALSE(rising && (value & Select) != UnusedCode)
          << Hex(before) << " to " << Hex(value) << ": a latch is stored";
      before = value;
    }
    EXPECT_EQ(before, RestingControl);
    EXPECT_EQ(port.dataWrites, 0);
    if ((start & Lines) == RestingControl) {
      EXPECT_TRUE(port.writes.empty());
    }
    EXPECT_LE(port.writes.size(), 3u);
  }
}

}  // namespace
