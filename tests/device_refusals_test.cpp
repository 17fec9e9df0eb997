// What the device dialogs refuse: ranges the range rule turns down, and every dialog without
// an adapter. Nothing reaches the chip in either case.
#include <gtest/gtest.h>

#include <ostream>

#include "tests/device_fixture.h"

namespace device_test {
namespace {

struct RangeCase {
  const char* name;
  std::string_view toDeviceMenu;
  int menuItem;
  int openingItem;
  std::string start, end, bufferStart;
  std::string_view action;  // from item 4
  int actionRow;            // text-window row of the action item
  int errorColumn;          // text-window column of " Range error "; 0: the range is accepted
  std::string itemText;
  friend void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }
};

class RangeRule : public ::testing::TestWithParam<RangeCase> {};

const std::string Compare = " Start compare", Read = " Start reading";
const std::string Auto = " Auto Program", Program = " Program";

// The trace's port accesses and waits: what reached the adapter.
std::vector<std::string> PortTraffic(const std::vector<std::string>& trace) {
  std::vector<std::string> traffic;
  for (const std::string& line : trace)
    for (const char* kind : {"out ", "in ", "wait "})
      if (line.rfind(kind, 0) == 0) traffic.push_back(line);
  return traffic;
}

TEST_P(RangeRule, RefusesWithTwoBellsAndTouchesNothing) {
  const RangeCase& c = GetParam();
  ChipFile chip;
  const std::string toAction = std::string(c.toDeviceMenu) + DeviceItem(c.menuItem) +
                               SetAddresses(c.openingItem, c.start, c.end, c.bufferStart);
  const HeadlessRun run = RunDevice(toAction + std::string(c.action) + "<Snap>x", WithChip(chip));
  ASSERT_EQ(run.screens.size(), 2u);
  // The same dialog with the addresses typed but no action started.
  ChipFile untouched;
  const std::vector<std::string> before =
      PortTraffic(RunDevice(toAction + "<Snap>x", WithChip(untouched)).trace);
  const std::string& shown = run.screens[0];
  const int screenRow = c.actionRow + 8;
  if (c.errorColumn == 0) {
    EXPECT_EQ(SnapshotRow(shown, screenRow).find("Range error"), std::string::npos);
    // Auto Program's result texts cover its cells; the others keep theirs on the item row.
    if (c.itemText != Auto) {
      EXPECT_GE(CountProgressCells(shown, screenRow), 15);
    }
    EXPECT_GT(PortTraffic(run.trace).size(), before.size()) << "the action never reached the chip";
    return;
  }
  EXPECT_EQ(ScreenText(shown, c.errorColumn + 21, screenRow, 13), " Range error ");
  EXPECT_EQ(SnapshotAttr(run.attrs[0], c.errorColumn + 22, screenRow), RedOnGrey);
  EXPECT_EQ(CountLines(run.trace, "bell"), 2);
  // No program pulse, no read, no clock pulse: not one access beyond the dialog's own.
  const std::vector<std::string> traffic = PortTraffic(run.trace);
  EXPECT_TRUE(traffic == before) << traffic.size() - before.size() << " more accesses";
  EXPECT_EQ(chip.Memory(), BlankImage());
  EXPECT_EQ(chip.Options(), NoOptions);
  // The key: the item written again over the message, highlighted; the dialog stays open.
  EXPECT_EQ(DialogRow(run.screens[1], c.actionRow), Padded(c.itemText));
  EXPECT_EQ(SnapshotAttr(run.attrs[1], 22, screenRow), WhiteOnBlue);
}

constexpr std::string_view E08 = "<Enter>";
constexpr std::string_view E04 = SetupZ86E04ThenDeviceMenu;

INSTANTIATE_TEST_SUITE_P(
    Device, RangeRule,
    ::testing::Values(
        RangeCase{"CompareStartAboveEnd", E08, CompareItem, 4, "10", "F", "", "<Enter>", 6, 16, Compare},
        RangeCase{"CompareStartAboveTop", E08, CompareItem, 4, "800", "FFF", "", "<Enter>", 6, 16, Compare},
        RangeCase{"CompareZ86E04Start400", E04, CompareItem, 4, "400", "7FF", "", "<Enter>", 6, 16, Compare},
        // One byte, and one byte at the top of either device, are ranges like any other.
        RangeCase{"CompareOneByte", E08, CompareItem, 4, "5", "5", "", "<Enter>", 6, 0, Compare},
        RangeCase{"CompareStartAtTheTop", E08, CompareItem, 4, "7FF", "7FF", "", "<Enter>", 6, 0, Compare},
        RangeCase{"CompareZ86E04StartAtTheTop", E04, CompareItem, 4, "3FF", "3FF", "", "<Enter>", 6, 0,
                  Compare},
        // The end may not pass the device: its address counter would wrap.
        RangeCase{"CompareZ86E04End7FF", E04, CompareItem, 4, "0", "7FF", "", "<Enter>", 6, 16, Compare},
        RangeCase{"CompareZ86E04End400", E04, CompareItem, 4, "0", "400", "", "<Enter>", 6, 16, Compare},
        RangeCase{"CompareZ86E04End3FF", E04, CompareItem, 4, "0", "3FF", "", "<Enter>", 6, 0, Compare},
        RangeCase{"ReadZ86E04End7FF", E04, ReadItem, 4, "0", "7FF", "", "<Enter>", 6, 16, Read},
        RangeCase{"ReadZ86E04End400", E04, ReadItem, 4, "0", "400", "", "<Enter>", 6, 16, Read},
        RangeCase{"ReadZ86E04End3FF", E04, ReadItem, 4, "0", "3FF", "", "<Enter>", 6, 0, Read},
        RangeCase{"ProgramZ86E04End7FF", E04, ProgramItem, 5, "0", "7FF", "", "<Down><Enter>", 7, 15,
                  Program},
        RangeCase{"ProgramZ86E04End400", E04, ProgramItem, 5, "0", "400", "", "<Down><Enter>", 7, 15,
                  Program},
        RangeCase{"ProgramZ86E04End3FF", E04, ProgramItem, 5, "0", "3FF", "", "<Down><Enter>", 7, 0,
                  Program},
        RangeCase{"AutoZ86E04End7FF", E04, ProgramItem, 5, "0", "7FF", "", "<Enter>", 6, 15, Auto},
        RangeCase{"AutoZ86E04End400", E04, ProgramItem, 5, "0", "400", "", "<Enter>", 6, 15, Auto},
        RangeCase{"AutoZ86E04End3FF", E04, ProgramItem, 5, "0", "3FF", "", "<Enter>", 6, 0, Auto},
        // Past the Z86E08. Compare and Program start at 07FF, where the buffer side alone
        // would let the range pass.
        RangeCase{"CompareEnd800", E08, CompareItem, 4, "7FF", "800", "", "<Enter>", 6, 16, Compare},
        RangeCase{"ReadEnd800", E08, ReadItem, 4, "0", "800", "", "<Enter>", 6, 16, Read},
        RangeCase{"ReadEndFFFF", E08, ReadItem, 4, "700", "FFFF", "700", "<Enter>", 6, 16, Read},
        RangeCase{"ProgramEnd800", E08, ProgramItem, 5, "7FF", "800", "", "<Down><Enter>", 7, 15, Program},
        RangeCase{"AutoEnd800", E08, ProgramItem, 5, "7FF", "800", "", "<Enter>", 6, 15, Auto},
        // The buffer side: 100h + (7FFh - 100h) is the last index; one more is refused.
        RangeCase{"CompareBufferSideFits", E08, CompareItem, 4, "100", "7FF", "100", "<Enter>", 6, 0, Compare},
        RangeCase{"CompareBufferSidePasses", E08, CompareItem, 4, "100", "7FF", "101", "<Enter>", 6, 16,
                  Compare},
        RangeCase{"ReadStartAboveEnd", E08, ReadItem, 4, "10", "F", "", "<Enter>", 6, 16, Read},
        // Read cuts at the buffer's end, but a buffer start beyond it leaves nothing to read.
        RangeCase{"ReadBufferStartPastTheEnd", E08, ReadItem, 4, "0", "0", "800", "<Enter>", 6, 16, Read},
        RangeCase{"ReadBufferStartAtTheEnd", E08, ReadItem, 4, "0", "0", "7FF", "<Enter>", 6, 0, Read},
        RangeCase{"ProgramStartAboveEnd", E08, ProgramItem, 5, "10", "F", "", "<Down><Enter>", 7, 15, Program},
        RangeCase{"ProgramBufferSidePasses", E08, ProgramItem, 5, "0", "7FF", "100", "<Down><Enter>", 7, 15,
                  Program},
        RangeCase{"AutoStartAboveEnd", E08, ProgramItem, 5, "10", "F", "", "<Enter>", 6, 15, Auto},
        RangeCase{"AutoBufferSidePasses", E08, ProgramItem, 5, "0", "7FF", "1", "<Enter>", 6, 15, Auto}),
    [](const auto& info) { return info.param.name; });

struct NoAdapterCase {
  const char* name;
  int menuItem;
  int column, row;  // screen cell of the message
  std::string message;
  uint8_t attr;
  friend void PrintTo(const NoAdapterCase& c, std::ostream* os) { *os << c.name; }
};

class NoAdapter : public ::testing::TestWithParam<NoAdapterCase> {};

// Enter at the insert prompt goes on without the adapter; Enter opens the device menu.
constexpr std::string_view WithoutAdapter = "<Enter><Enter>";

TEST_P(NoAdapter, ShowsTheMessageAndClosesOnAKey) {
  const NoAdapterCase& c = GetParam();
  const std::vector<std::string> args = {"--sim-adapter", "0"};
  const HeadlessRun run =
      RunDevice(std::string(WithoutAdapter) + DeviceItem(c.menuItem) + "<Snap>x", args);
  ASSERT_EQ(run.screens.size(), 2u);
  EXPECT_EQ(ScreenText(run.screens[0], c.column, c.row, static_cast<int>(c.message.size())),
            c.message);
  EXPECT_EQ(SnapshotAttr(run.attrs[0], c.column, c.row), c.attr);
  if (c.menuItem != BlankItem && c.menuItem != LockItem) {
    // Only the box with its title: no items, no checksum.
    for (int row = 1; row <= 3; ++row) EXPECT_EQ(DialogRow(run.screens[0], row), Padded("")) << row;
  }
  // No option pulse, no bell; after the key the device menu stands as before the dialog.
  EXPECT_EQ(CountLines(run.trace, "wait 200"), 0);
  EXPECT_EQ(CountLines(run.trace, "bell"), 2);  // the insert prompt's two
  std::string toItem(WithoutAdapter);
  for (int i = 1; i < c.menuItem; ++i) toItem += "<Down>";
  EXPECT_EQ(run.screens[1], RunDevice(toItem, args).screens.back());
}

INSTANTIATE_TEST_SUITE_P(
    Device, NoAdapter,
    ::testing::Values(NoAdapterCase{"Blank", BlankItem, 30, 9, "No adapter...", YellowOnGrey},
                      NoAdapterCase{"Compare", CompareItem, 32, 12, "No adapter", RedOnGrey},
                      NoAdapterCase{"Read", ReadItem, 32, 12, "No adapter", RedOnGrey},
                      NoAdapterCase{"Program", ProgramItem, 32, 14, "No adapter", RedOnGrey},
                      NoAdapterCase{"Lock", LockItem, 29, 11, "No adapter...", YellowOnGrey}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace device_test
