// Read and Compare on the simulated chip: where the bytes land, the checksums shown, and the
// first difference named by its device address.
#include <gtest/gtest.h>

#include <cstdio>
#include <numeric>
#include <ostream>

#include "tests/device_fixture.h"

namespace device_test {
namespace {

std::string Hex4(unsigned value) {
  char text[5];
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
  return text;
}

unsigned Sum(const Image& bytes, unsigned first, unsigned last) {
  return std::accumulate(bytes.begin() + first, bytes.begin() + last + 1, 0u);
}

// The sum of `count` bytes of the buffer that nothing has written yet (FFh each).
unsigned Erased(unsigned count) { return count * 0xFF; }

std::string CheckSumRow(unsigned sum) { return Padded(" Check Sum                " + Hex4(sum)); }

std::string Cells15() {
  std::string s;
  for (int i = 0; i < 15; ++i) s += ProgressGlyph;
  return s;
}

TEST(DeviceRead, WholeChipFillsTheBufferAndComparesEqual) {
  ChipFile chip(DistinctImage());
  const std::string read = "<Enter>" + DeviceItem(ReadItem) + "<Enter>";
  // After the read: close it, Compare (one item up in the menu) over the same range.
  const HeadlessRun run = RunDevice(read + "<Snap>x<Esc><Up><Enter><Enter>", WithChip(chip));
  ASSERT_EQ(run.screens.size(), 2u);
  const std::string& shown = run.screens[0];
  EXPECT_EQ(DialogRow(shown, 6), Padded(" Start reading " + Cells15()));
  EXPECT_EQ(SnapshotAttr(run.attrs[0], 37, 14), YellowOnGrey);
  EXPECT_EQ(DialogRow(shown, 9), Padded(" Read Ok..."));
  EXPECT_EQ(SnapshotAttr(run.attrs[0], 23, 17), WhiteOnGrey);
  EXPECT_EQ(DialogRow(shown, 4), CheckSumRow(Sum(DistinctImage(), 0, 0x7FF)));
  EXPECT_EQ(SnapshotAttr(run.attrs[0], 23, 12), BlackOnGrey);  // not in the white of the result
  EXPECT_EQ(DialogRow(run.screens[1], 8), Padded(" Compare ok..."));
  EXPECT_EQ(CountLines(run.trace, "bell"), 1);  // " Read Ok..." only
  EXPECT_EQ(chip.Memory(), DistinctImage());
}

struct ReadCase {
  const char* name;
  std::string start, end, bufferStart;
  unsigned checkSumAfter;  // shown on row 4 after the read
  // Then the range set to these addresses (the buffer start kept): the checksum of the
  // buffer there tells where the bytes landed and what they left alone.
  std::string probeStart, probeEnd;
  unsigned probeSum;
  friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

class ReadIntoBuffer : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadIntoBuffer, StoresTheBytesFromTheBufferStartOn) {
  const ReadCase& c = GetParam();
  ChipFile chip(DistinctImage());
  const std::string keys = "<Enter>" + DeviceItem(ReadItem) +
                           SetAddresses(4, c.start, c.end, c.bufferStart) + "<Enter><Snap>x" +
                           SetAddresses(4, c.probeStart, c.probeEnd, "");
  const HeadlessRun run = RunDevice(keys, WithChip(chip));
  ASSERT_EQ(run.screens.size(), 2u);
  EXPECT_EQ(DialogRow(run.screens[0], 6), Padded(" Start reading " + Cells15()));
  EXPECT_EQ(DialogRow(run.screens[0], 9), Padded(" Read Ok..."));
  EXPECT_EQ(DialogRow(run.screens[0], 4), CheckSumRow(c.checkSumAfter));
  EXPECT_EQ(DialogRow(run.screens[1], 4), CheckSumRow(c.probeSum));
  EXPECT_EQ(DialogRow(run.screens[1], 9), Padded(""));  // " Read Ok..." erased by the key
}

const Image Chip = DistinctImage();

INSTANTIATE_TEST_SUITE_P(
    Device, ReadIntoBuffer,
    ::testing::Values(
        // The sum shown covers buffer bytes 10h-1Fh (still erased), not the bytes just read;
        // the 16 bytes sit at 100h-10Fh, with erased bytes still on both sides.
        ReadCase{"SixteenBytesInto0100", "10", "1F", "100", Erased(0x10), "FF", "110",
                 Erased(2) + Sum(Chip, 0x10, 0x1F)},
        // The buffer side passes 7FFh: the bytes that fit are read, up to buffer index 7FFh.
        ReadCase{"CutAtTheBufferEnd", "0", "7FF", "100", Erased(0x100) + Sum(Chip, 0, 0x6FF), "0",
                 "FF", Erased(0x100)},
        // From device address 1: the bytes of addresses 1 and 2 at indices 1 and 2.
        ReadCase{"FromAddress1", "1", "2", "1", Sum(Chip, 1, 2), "0", "3",
                 Erased(2) + Sum(Chip, 1, 2)}),
    [](const auto& info) { return info.param.name; });

struct CompareCase {
  const char* name;
  std::vector<Fill> buffer;
  std::vector<std::pair<unsigned, uint8_t>> chipChanges;  // on a chip of all 5Ah
  std::string start, end, bufferStart;                   // empty: as they start
  std::string result;                                    // row 8
  int bells;
  friend void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.name; }
};

class CompareRun : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareRun, ReportsTheFirstDifferenceByDeviceAddress) {
  const CompareCase& c = GetParam();
  Image image(BufferSize, 0x5A);
  for (const auto& [address, value] : c.chipChanges) image[address] = value;
  ChipFile chip(image);
  const std::string keys = FillThenDeviceMenu(c.buffer) + DeviceItem(CompareItem) +
                           SetAddresses(4, c.start, c.end, c.bufferStart) + "<Enter>";
  const HeadlessRun run = RunDevice(keys, WithChip(chip));
  const std::string& screen = run.screens.back();
  EXPECT_EQ(DialogRow(screen, 6), Padded(" Start compare " + Cells15()));
  EXPECT_EQ(DialogRow(screen, 8), Padded(c.result));
  EXPECT_EQ(SnapshotAttr(run.attrs.back(), 23, 16), WhiteOnGrey);
  EXPECT_EQ(CountLines(run.trace, "bell"), c.bells);
  EXPECT_EQ(chip.Memory(), image);
}

const std::vector<Fill> All5A = {{"0", "7FF", "5A"}};

INSTANTIATE_TEST_SUITE_P(
    Device, CompareRun,
    ::testing::Values(
        CompareCase{"Equal", All5A, {}, "", "", "", " Compare ok...", 0},
        // Only the first difference is named.
        CompareCase{"FirstDifference", All5A, {{0x12C, 0x11}, {0x300, 0x00}}, "", "", "",
                    " Error at 012C", 1},
        // A range that matches and ends below the top is still ok.
        CompareCase{"EqualBelowTheTop", All5A, {{0x200, 0x00}}, "0", "FF", "", " Compare ok...", 0},
        // Device address 0 is compared with buffer index 100h; the error names the device address.
        CompareCase{"BufferStartShifts", {{"100", "1FF", "5A"}}, {{0x10, 0x11}}, "0", "FF", "100",
                    " Error at 0010", 1},
        // A difference at the device's last address is reported like any other.
        CompareCase{"DifferenceAtTheTop", All5A, {{0x7FF, 0x00}}, "", "", "", " Error at 07FF", 1},
        // From device address 1, the chip differing only at address 0.
        CompareCase{"FromAddress1", All5A, {{0x0, 0x11}}, "1", "FF", "1", " Compare ok...", 0}),
    [](const auto& info) { return info.param.name; });

TEST(DeviceCompare, ResultIsErasedByTheKeyAndTheItemWrittenAgain) {
  ChipFile chip;
  const HeadlessRun run =
      RunDevice("<Enter>" + DeviceItem(CompareItem) + "<Enter>x", WithChip(chip));
  const std::string& screen = run.screens.back();
  EXPECT_EQ(DialogRow(screen, 8), Padded(""));
  EXPECT_EQ(DialogRow(screen, 6), Padded(" Start compare"));
  EXPECT_EQ(SnapshotAttr(run.attrs.back(), 22, 14), WhiteOnBlue);
}

}  // namespace
}  // namespace device_test
