// Read of a part range at the top of the device: every byte up to 07FF reaches the buffer
// when it fits, from the buffer start on, and Compare over the same range then agrees; a
// range cut at the buffer's end stops exactly where the buffer does.
#include <gtest/gtest.h>

#include <ostream>

#include "tests/device_fixture.h"

namespace device_test {
namespace {

struct TopReadCase {
  const char* name;
  std::string start, end, bufferStart;
  std::string compared;  // Compare right after the read, over the same range and buffer start
  std::string compareEnd = "";  // or up to this end address
  friend void PrintTo(const TopReadCase& c, std::ostream* os) { *os << c.name; }
};

class ReadAtTheTop : public ::testing::TestWithParam<TopReadCase> {};

TEST_P(ReadAtTheTop, TheBufferHoldsTheChipUpToTheRangeEnd) {
  const TopReadCase& c = GetParam();
  ChipFile chip(DistinctImage());
  // Read, a key, Esc back to the menu (on Read), Compare one item up, Start compare.
  const std::string keys =
      "<Enter>" + DeviceItem(ReadItem) + SetAddresses(4, c.start, c.end, c.bufferStart) +
      "<Enter><Snap>x" + "<Esc><Up><Enter>" +
      (c.compareEnd.empty() ? "" : SetAddresses(4, "", c.compareEnd, "")) + "<Enter>";
  const HeadlessRun run = RunDevice(keys, WithChip(chip));
  ASSERT_EQ(run.screens.size(), 2u);
  EXPECT_EQ(DialogRow(run.screens[0], 9), Padded(" Read Ok..."));
  EXPECT_EQ(DialogRow(run.screens[1], 8), Padded(c.compared));
  EXPECT_EQ(chip.Memory(), DistinctImage());
}

INSTANTIATE_TEST_SUITE_P(
    Device, ReadAtTheTop,
    ::testing::Values(TopReadCase{"BufferStartAsTheRange", "100", "7FF", "100", " Compare ok..."},
                      TopReadCase{"BufferStartBelowTheRange", "100", "7FF", "0", " Compare ok..."},
                      TopReadCase{"LastByteOnly", "7FF", "7FF", "7FF", " Compare ok..."},
                      TopReadCase{"LastByteToBufferStart", "7FF", "7FF", "0", " Compare ok..."},
                      // 0100-06FF fit from 0200 on, up to buffer index 07FF.
                      TopReadCase{"CutAtTheBufferEnd", "100", "7FF", "200", " Compare ok...",
                                  "6FF"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace device_test
