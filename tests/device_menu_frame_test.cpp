// The device menu and the frame shared by the Compare, Read and Program dialogs: how the
// menu hands back to the bar, the box, the address items, their entry and the checksum.
#include <gtest/gtest.h>

#include <ostream>

#include "tests/device_fixture.h"

namespace device_test {
namespace {

std::string Repeat(std::string_view s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// The screen while the bar waits on " Program " after start-up.
std::string StartScreen() { return RunDevice("").screens.back(); }

TEST(DeviceMenu, LeftWrapsTheBarToQuitWhichWaitsForEnter) {
  const HeadlessRun run = RunDevice("<Enter><Left><Snap><Enter>");
  EXPECT_EQ(run.status, 0);  // Enter on the highlighted Quit ended the program
  EXPECT_EQ(ScreenText(run.screens[0], 65, 3, 12), "    Quit    ");
  EXPECT_EQ(SnapshotAttr(run.attrs[0], 65, 3), 0x2F);  // white on green, no pull-down
  EXPECT_EQ(ScreenText(run.screens[0], 3, 6, 10), Repeat(" ", 10));
}

TEST(DeviceMenu, RightOpensTheFileMenuAtOnce) {
  const HeadlessRun run = RunDevice("<Enter><Right>");
  EXPECT_EQ(ScreenText(run.screens.back(), 18, 6, 10), "   Load   ");
  EXPECT_EQ(SnapshotAttr(run.attrs.back(), 18, 3), 0x2F);
}

TEST(DeviceMenu, EscAndExitCloseItAndRestoreTheScreen) {
  const std::string start = StartScreen();
  EXPECT_EQ(RunDevice("<Enter><Esc>").screens.back(), start);
  EXPECT_EQ(RunDevice("<Enter>" + DeviceItem(ExitItem)).screens.back(), start);
}

TEST(DeviceMenu, ShowsItsItemsAndHelpAndReopensOnTheLastHighlighted) {
  // Down through all six items, then back up to Read, Esc and open again.
  const HeadlessRun run = RunDevice(
      "<Enter><Snap><Down><Snap><Down><Snap><Down><Snap><Down><Snap><Down><Snap>"
      "<Up><Up><Up><Esc><Enter>");
  ASSERT_EQ(run.screens.size(), 7u);
  const std::vector<std::string> items = {"  Blank   ", "  Compare ", "  Read    ",
                                          "  Program ", "  Lock    ", "  Exit    "};
  // Each help line is padded, so a shorter one covers the longer one before it.
  const std::vector<std::string> help = {
      " : Blank check", " : Compare data to buffer", " : Read data from device to buffer",
      " : Write data from buffer to device", " : Program protect mode/low noise",
      " : Return to main menu"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(ScreenText(run.screens[0], 3, 6 + i, 10), items[i]);
    EXPECT_EQ(ScreenText(run.screens[i], 3, 24, 49), Padded(help[i], 49)) << items[i];
    EXPECT_EQ(SnapshotAttr(run.attrs[i], 3, 6 + i), 0x4F) << items[i];  // white on red
  }
  EXPECT_EQ(SnapshotAttr(run.attrs.back(), 3, 8), 0x4F);  // reopened on "  Read    "
  EXPECT_EQ(ScreenText(run.screens.back(), 3, 24, 49), Padded(help[2], 49));
}

struct FrameCase {
  const char* name;
  int menuItem;
  std::string title;
  int bottom;  // screen row of the frame's bottom line
  std::vector<std::string> actions;  // text-window rows 6 on
  int openingRow;
  friend void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }
};

class OperationFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(OperationFrame, DrawsTheBoxItemsAndChecksum) {
  const FrameCase& c = GetParam();
  const HeadlessRun run = RunDevice("<Enter>" + DeviceItem(c.menuItem));
  const std::string& screen = run.screens.back();
  const std::string& attrs = run.attrs.back();
  EXPECT_EQ(ScreenText(screen, 21, 8, 33), "╔" + Repeat("═", 9) + c.title + Repeat("═", 9) + "╗");
  EXPECT_EQ(SnapshotAttr(attrs, 31, 8), YellowOnCyan);
  EXPECT_EQ(ScreenText(screen, 21, c.bottom, 33), "╚" + Repeat("═", 31) + "╝");
  // The white frame is drawn before the box is shaded light grey.
  EXPECT_EQ(SnapshotAttr(attrs, 21, 8), WhiteOnGrey);
  EXPECT_EQ(SnapshotAttr(attrs, 53, c.bottom), WhiteOnGrey);
  for (int row = 9; row < c.bottom; ++row) {
    EXPECT_EQ(ScreenText(screen, 21, row, 1), "║") << row;
    EXPECT_EQ(ScreenText(screen, 53, row, 1), "║") << row;
    EXPECT_EQ(SnapshotAttr(attrs, 54, row) & 0x70, 0) << "shadow, row " << row;
  }
  EXPECT_EQ(SnapshotAttr(attrs, 22, c.bottom + 1) & 0x70, 0);
  EXPECT_EQ(SnapshotAttr(attrs, 55, c.bottom + 1) & 0x70, 0);
  EXPECT_EQ(DialogRow(screen, 1), " Start Device             0000 ");
  EXPECT_EQ(DialogRow(screen, 2), " End Device               07FF ");
  EXPECT_EQ(DialogRow(screen, 3), " Start Buffer             0000 ");
  // 2048 erased bytes of FFh: 2048 x 255 = 7F800h, modulo 65536.
  EXPECT_EQ(DialogRow(screen, 4), Padded(" Check Sum                F800"));
  EXPECT_EQ(DialogRow(screen, 5), Repeat("=", 31));
  for (size_t i = 0; i < c.actions.size(); ++i) {
    const int row = 6 + static_cast<int>(i);
    EXPECT_EQ(DialogRow(screen, row), Padded(c.actions[i]));
    for (int column : {22, 52})
      EXPECT_EQ(SnapshotAttr(attrs, column, row + 8), row == c.openingRow ? WhiteOnBlue : BlackOnGrey)
          << row << "," << column;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Device, OperationFrame,
    ::testing::Values(
        FrameCase{"Compare", CompareItem, "   COMPARE   ", 18, {" Start compare", " Exit"}, 6},
        FrameCase{"Read", ReadItem, " READ DEVICE ", 18, {" Start reading", " Exit"}, 6},
        FrameCase{"Program", ProgramItem, "   PROGRAM   ", 21, {" Auto Program", " Program", " Exit"},
                  7}),
    [](const auto& info) { return info.param.name; });

struct KeyCase {
  const char* name;
  std::string keys;  // in the Compare dialog, which opens on item 4
  int highlightedRow;  // text-window row; 0: the dialog has closed
  friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
};

class OperationKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(OperationKeys, MoveTheHighlightOrCloseTheDialogOnly) {
  const KeyCase& c = GetParam();
  const std::string open = "<Enter>" + DeviceItem(CompareItem);
  const HeadlessRun run = RunDevice(open + c.keys);
  if (c.highlightedRow == 0) {
    // Closed: the device menu is open as before the dialog, on Compare.
    EXPECT_EQ(run.screens.back(), RunDevice("<Enter><Down>").screens.back());
    return;
  }
  // Every item text is 31 characters: the highlight spans the box from side to side.
  for (int row : {1, 2, 3, 6, 7})
    for (int column : {22, 52})
      EXPECT_EQ(SnapshotAttr(run.attrs.back(), column, row + 8),
                row == c.highlightedRow ? WhiteOnBlue : BlackOnGrey)
          << row << "," << column;
}

INSTANTIATE_TEST_SUITE_P(
    Device, OperationKeys,
    ::testing::Values(KeyCase{"DownToExit", "<Down>", 7}, KeyCase{"DownPastExitToFirst", "<Down><Down>", 1},
                      KeyCase{"UpOverTheRuleAndChecksum", "<Up>", 3},
                      KeyCase{"UpFromFirstToExit", "<Up><Up><Up><Up>", 7},
                      KeyCase{"LetterDoesNothing", "H", 6},
                      KeyCase{"Esc", "<Esc>", 0}, KeyCase{"Left", "<Left>", 0},
                      KeyCase{"Right", "<Right>", 0}, KeyCase{"EnterOnExit", "<Down><Enter>", 0}),
    [](const auto& info) { return info.param.name; });

TEST(EditAddress, TypedDigitsSetTheValueForEveryDialogAndTheChecksumFollows) {
  // Buffer of 01h bytes: the checksum counts the bytes of the range.
  const std::string keys = FillThenDeviceMenu({{"0", "7FF", "01"}}) + DeviceItem(CompareItem) +
                           "<Up><Up><Up><Enter>1g<Snap>2<Enter>"   // Start Device := 0012
                           "<Down><Enter><Enter>"                  // End Device kept
                           "<Down><Enter>5<Esc><Snap>"             // Start Buffer kept
                           "<Esc><Down><Down><Enter><Snap>"        // the Program dialog
                           "<Up><Up><Up><Enter>11<Enter>";         // its End Device := 0011
  const HeadlessRun run = RunDevice(keys);
  ASSERT_EQ(run.screens.size(), 4u);
  // While typing: four blanks over the digits, the entry in yellow from the first digit.
  EXPECT_EQ(DialogRow(run.screens[0], 1), " Start Device             1g   ");
  EXPECT_EQ(SnapshotAttr(run.attrs[0], 48, 9), YellowOnGrey);
  for (const std::string& shown : {run.screens[1], run.screens[2]}) {
    EXPECT_EQ(DialogRow(shown, 1), " Start Device             0012 ");
    EXPECT_EQ(DialogRow(shown, 2), " End Device               07FF ");
    EXPECT_EQ(DialogRow(shown, 3), " Start Buffer             0000 ");
    EXPECT_EQ(DialogRow(shown, 4), Padded(" Check Sum                07EE"));
  }
  EXPECT_EQ(SnapshotAttr(run.attrs[1], 23, 12), BlackOnGrey);  // not in the entry's yellow
  EXPECT_EQ(DialogRow(run.screens[2], 7), Padded(" Program"));  // Program opens on " Program"
  // A start above the end sums nothing.
  EXPECT_EQ(DialogRow(run.screens[3], 2), " End Device               0011 ");
  EXPECT_EQ(DialogRow(run.screens[3], 4), Padded(" Check Sum                0000"));
}

TEST(SumBuffer, CoversDeviceAddressesNotTheBufferStartAndStopsAtTheBufferEnd) {
  // Bytes 0-FFh hold 01h and 100h-1FFh 02h.
  const std::string fill = FillThenDeviceMenu({{"0", "FF", "01"}, {"100", "1FF", "02"}});
  const std::string keys = fill + DeviceItem(CompareItem) + SetAddresses(4, "0", "FF", "100") +
                           "<Snap>" + SetAddresses(4, "100", "FFFF", "");
  const HeadlessRun run = RunDevice(keys);
  ASSERT_EQ(run.screens.size(), 2u);
  EXPECT_EQ(DialogRow(run.screens[0], 4), Padded(" Check Sum                0100"));
  // 100h bytes of 02h, then the erased bytes 200h-7FFh (600h x FFh), and nothing past 7FFh.
  EXPECT_EQ(DialogRow(run.screens[1], 4), Padded(" Check Sum                FC00"));
}

struct CheckSumCase {
  const char* name;
  std::vector<Fill> fills;
  std::string start, end;
  std::string sum;  // four digits
  friend void PrintTo(const CheckSumCase& c, std::ostream* os) { *os << c.name; }
};

class CheckSumBounds : public ::testing::TestWithParam<CheckSumCase> {};

TEST_P(CheckSumBounds, SumsExactlyTheBytesOfTheRangeInTheBuffer) {
  const CheckSumCase& c = GetParam();
  const HeadlessRun run = RunDevice(FillThenDeviceMenu(c.fills) + DeviceItem(CompareItem) +
                                    SetAddresses(4, c.start, c.end, ""));
  EXPECT_EQ(DialogRow(run.screens.back(), 4), Padded(" Check Sum                " + c.sum));
}

INSTANTIATE_TEST_SUITE_P(
    Device, CheckSumBounds,
    ::testing::Values(
        CheckSumCase{"OneByteIsThatByte", {{"122", "124", "7E"}, {"123", "123", "81"}}, "123", "123",
                     "0081"},
        // The fill leaves EditTop, which lies just behind the buffer, at 07FF: a sum that
        // read one byte past the buffer would add its FFh.
        CheckSumCase{"EndPastTheBufferSumsOnlyTheLastByte", {{"7FF", "7FF", "C3"}}, "7FF", "800",
                     "00C3"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace device_test
