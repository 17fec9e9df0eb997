// Blank check and Lock: the small boxes without a range.
#include <gtest/gtest.h>

#include <ostream>

#include "tests/device_fixture.h"

namespace device_test {
namespace {

// One blank check: the chip in the socket, the keys from start-up to an open device menu, and the
// track, text and bells expected at the end.
struct BlankCase {
  const char* name;
  Image chip;
  std::string_view toDeviceMenu;
  int yellowCells;  // of the 16-cell track on screen row 9, columns 28-43; the rest stay blue
  std::string result;
  int bells;
  friend void PrintTo(const BlankCase& c, std::ostream* os) { *os << c.name; }
};

// Every cell of the drop shadow has a black background (its characters are kept).
void ExpectShadow(const std::string& attrs, int right, int top, int bottom, int left) {
  // The mask 0x70 keeps the background bits of an attribute byte. The right-hand strip is two
  // columns wide: for the box at columns 25-46 and rows 7-11 it covers columns 47-48, rows 8-12.
  for (int row = top; row <= bottom; ++row)
    for (int column = right; column <= right + 1; ++column)
      EXPECT_EQ(SnapshotAttr(attrs, column, row) & 0x70, 0) << column << "," << row;
  // The strip below stops before column right, as the loop above has already covered the corner.
  for (int column = left; column < right; ++column)
    EXPECT_EQ(SnapshotAttr(attrs, column, bottom) & 0x70, 0) << column << "," << bottom;
}

// Programmed at its very first address, so the check must fail before a single track cell turns
// yellow.
Image ZeroAtStart() {
  Image chip = BlankImage();
  chip[0] = 0x00;
  return chip;
}

class BlankCheckRun : public ::testing::TestWithParam<BlankCase> {};

TEST_P(BlankCheckRun, ScansTheWholeDevice) {
  const BlankCase& c = GetParam();
  ChipFile chip(c.chip);
  // The script ends on the Enter that starts the check, so the last snapshot holds the finished
  // box.
  const HeadlessRun run =
      RunDevice(std::string(c.toDeviceMenu) + DeviceItem(BlankItem), WithChip(chip));
  const std::string& screen = run.screens.back();
  const std::string& attrs = run.attrs.back();
  EXPECT_EQ(ScreenText(screen, 25, 7, 22), "┌────────────────────┐");
  EXPECT_EQ(ScreenText(screen, 25, 11, 22), "└────────────────────┘");
  EXPECT_EQ(SnapshotAttr(attrs, 25, 7), WhiteOnGrey);
  EXPECT_EQ(SnapshotAttr(attrs, 46, 11), WhiteOnGrey);
  ExpectShadow(attrs, 47, 8, 12, 26);
  // Sixteen in the whole row, and the loop finds one in each of columns 28-43, so none may stand
  // elsewhere.
  EXPECT_EQ(CountProgressCells(screen, 9), 16);
  for (int column = 28; column <= 43; ++column) {
    EXPECT_EQ(ScreenText(screen, column, 9, 1), ProgressGlyph) << column;
    // With 8 yellow cells, columns 28-35 must be yellow and 36-43 blue.
    EXPECT_EQ(SnapshotAttr(attrs, column, 9), column < 28 + c.yellowCells ? YellowOnGrey : BlueOnGrey)
        << column;
  }
  EXPECT_EQ(ScreenText(screen, 29, 10, 17), Padded(c.result, 17));
  EXPECT_EQ(SnapshotAttr(attrs, 29, 10), BlackOnGrey);
  EXPECT_EQ(CountLines(run.trace, "bell"), c.bells);
}

// The Z86E04 image is 1024 bytes, half of the default 2048, and fills 8 of the 16 cells.
INSTANTIATE_TEST_SUITE_P(
    Device, BlankCheckRun,
    ::testing::Values(
        BlankCase{"BlankZ86E08", BlankImage(), "<Enter>", 16, "Blank ok...", 0},
        BlankCase{"BlankZ86E04", BlankImage(1024), SetupZ86E04ThenDeviceMenu, 8, "Blank ok...", 0},
        BlankCase{"ZeroAtAddress0", ZeroAtStart(), "<Enter>", 0, "Error at 0000", 1}),
    [](const auto& info) { return info.param.name; });

// The screen of the device menu with Lock highlighted, as the Lock box must leave it.
std::string MenuOnLock() {
  // Four times Down from Blank, the first item, reaches Lock, the fifth.
  return RunDevice("<Enter><Down><Down><Down><Down>").screens.back();
}

// One answer at the Lock box and what it must leave behind: echo, bells, waits and the chip's
// option file.
struct LockCase {
  const char* name;
  std::string answer;  // typed at the question
  std::string echo;    // what stands at column 47 of row 10
  bool ready;          // "Ready..." and its bell follow
  int bells;
  int optionPulses;    // 200 ms waits
  std::string_view options;
  friend void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }
};

class LockRun : public ::testing::TestWithParam<LockCase> {};

TEST_P(LockRun, ProgramsTheOptionAnsweredAndRestoresTheScreen) {
  const LockCase& c = GetParam();
  ChipFile chip;
  // Snap catches the box at "Ready...", then x dismisses it. After Esc no such prompt is expected,
  // so nothing more is typed.
  const std::string keys =
      "<Enter>" + DeviceItem(LockItem) + c.answer + (c.ready ? "<Snap>x" : "");
  const HeadlessRun run = RunDevice(keys, WithChip(chip));
  if (c.ready) {
    ASSERT_EQ(run.screens.size(), 2u);
    const std::string& box = run.screens[0];
    const std::string& attrs = run.attrs[0];
    EXPECT_EQ(ScreenText(box, 21, 9, 29), "┌───────────────────────────┐");
    EXPECT_EQ(ScreenText(box, 21, 13, 29), "└───────────────────────────┘");
    EXPECT_EQ(SnapshotAttr(attrs, 21, 9), YellowOnGrey);
    EXPECT_EQ(SnapshotAttr(attrs, 49, 13), YellowOnGrey);
    ExpectShadow(attrs, 50, 10, 14, 22);
    EXPECT_EQ(ScreenText(box, 23, 10, 24), "1=Protect 2=Low niose : ");
    // "1" and "2" red, the words black.
    for (int column = 23; column <= 46; ++column)
      EXPECT_EQ(SnapshotAttr(attrs, column, 10), column == 23 || column == 33 ? RedOnGrey : BlackOnGrey)
          << column;
    EXPECT_EQ(ScreenText(box, 47, 10, 1), c.echo);
    if (c.echo != " ") {
      EXPECT_EQ(SnapshotAttr(attrs, 47, 10), WhiteOnGrey);
    }
    EXPECT_EQ(ScreenText(box, 23, 11, 8), "Ready...");
    EXPECT_EQ(SnapshotAttr(attrs, 23, 11), WhiteOnGrey);
  }
  // Checked after Esc too: the screen must match that of a run that only moved to Lock.
  EXPECT_EQ(run.screens.back(), MenuOnLock());
  EXPECT_EQ(CountLines(run.trace, "bell"), c.bells);
  EXPECT_EQ(CountLines(run.trace, "wait 200"), c.optionPulses);
  EXPECT_EQ(chip.Options(), c.options);
  // Programming an option must leave the whole memory erased.
  EXPECT_EQ(chip.Memory(), BlankImage());
}

// An answer other than 1 or 2 still reaches "Ready..." and its bell, but makes no 200 ms wait and
// leaves both options 0.
INSTANTIATE_TEST_SUITE_P(
    Device, LockRun,
    ::testing::Values(LockCase{"Protect", "1<Enter>", "1", true, 1, 1, ProtectOnly},
                      LockCase{"LowNoise", "2<Enter>", "2", true, 1, 1, LowNoiseOnly},
                      LockCase{"OtherAnswer", "3<Enter>", "3", true, 1, 0, NoOptions},
                      LockCase{"EnterAlone", "<Enter>", " ", true, 1, 0, NoOptions},
                      // The field holds one character: the second is refused with a bell.
                      LockCase{"SecondCharacterRefused", "12<Enter>", "1", true, 2, 1, ProtectOnly},
                      LockCase{"Esc", "<Esc>", "", false, 0, 0, NoOptions}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace device_test
