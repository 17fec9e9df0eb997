// The range rule and the read's cut as functions of the range they are given: the settings
// play no part (batch mode judges its command line with them and sets nothing).
#include <gtest/gtest.h>

#include "tests/test_program.h"
#include "device/operation_range.h"
#include "state/settings.h"

namespace {

TEST(OperationRange, TheRuleAndTheCutGoByTheValuesGiven) {
  struct Case {
    OperationRange range;
    bool whole, cut;   // accepted with BufferSide::Whole, BufferSide::Cut
    uint16_t lastRead; // LastAddressRead, where the cut accepts it
  };
  const Case cases[] = {
      {{0, 2047, 0, 2047}, true, true, 2047},
      {{0, 1023, 0, 1023}, true, true, 1023},
      {{0, 1024, 0, 1023}, false, false, 0},       // past the smaller device
      {{5, 4, 0, 2047}, false, false, 0},          // start above end
      {{0x100, 0x1FF, 0x700, 2047}, true, true, 0x1FF},  // buffer side ends at 7FF
      {{0x100, 0x1FF, 0x701, 2047}, false, true, 0x1FE},  // one byte past: cut there
      {{0, 0, 0x7FF, 2047}, true, true, 0},
      {{0, 0, 0x800, 2047}, false, false, 0},      // nothing would land in the buffer
      {{0, 0xFFFF, 0, 2047}, false, false, 0},
  };
  // Settings whose own range the rule refuses on both sides: read, they would refuse all.
  programState.settings = Settings{};
  programState.settings.DeviceTop = 1023;
  programState.settings.StartDevice = 5;
  programState.settings.EndDevice = 4;
  programState.settings.StartBuffer = 0x800;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.range.start << "-" << c.range.end << " at "
                                    << c.range.bufferStart << " top " << c.range.deviceTop);
    EXPECT_EQ(RangeAccepted(c.range, BufferSide::Whole), c.whole);
    EXPECT_EQ(RangeAccepted(c.range, BufferSide::Cut), c.cut);
    if (c.cut) {
      EXPECT_EQ(LastAddressRead(c.range), c.lastRead);
    }
  }
  programState.settings = Settings{};
}

}  // namespace
