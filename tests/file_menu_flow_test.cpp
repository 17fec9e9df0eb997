// The File pull-down and the shell, run headless: how the menu is left, what it leaves on
// the screen, and the screen and attribute after the shell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/dos_shell.h"
#include "platform/pc/console.h"
#include "platform/pc/video.h"
#include "tests/headless_run.h"

namespace {

const std::string OpenFile = "<Right><Enter>";

// The File menu's items stand on screen rows 6 to 10, columns 18 to 27.
uint8_t ItemAttr(const std::string& attrs, int item) { return SnapshotAttr(attrs, 18, 5 + item); }
constexpr uint8_t Highlighted = 0x4F;  // white on red
constexpr uint8_t Plain = 0x70;        // black on grey

// Enter on an item and its way out: the File menu is drawn again on the same item, the
// screen exactly as when the item was chosen.
TEST(FileMenu, ComesBackOnTheItemAfterItsAction) {
  const struct {
    const char* what;
    std::string select;  // moves from Load to the item
    int item;
    std::string leave;   // keys that end the item's action
  } cases[] = {
      {"Esc in Load", "", 1, "<Esc>"},
      {"Esc in Save", "<Down>", 2, "<Esc>"},
      {"Esc in Fill", "<Down><Down>", 3, "<Esc>"},
      {"the shell", "<Up><Up>", 4, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const HeadlessRun run = RunHeadless(OpenFile + c.select + "<Snap><Enter>" + c.leave);
    ASSERT_EQ(run.screens.size(), 2u);
    EXPECT_EQ(ItemAttr(run.attrs[1], c.item), Highlighted);
    EXPECT_EQ(run.screens[1], run.screens[0]);
    EXPECT_EQ(run.attrs[1], run.attrs[0]);
  }
}

// Esc and Exit give move 0: the bar waits on File with the screen as before the menu
// opened, and a Left after it only moves the highlight. Left and Right give -1 and +1:
// Left opens the device menu at once, Right highlights Edit and opens nothing.
TEST(FileMenu, LeavingMovesTheBar) {
  const std::string before = "<Right><Snap>";
  const struct {
    const char* what;
    std::string keys;
    int barColumn;   // the highlighted bar item's first column
    bool pulldown;   // a pull-down hangs under the bar
  } cases[] = {
      {"Esc", "<Esc>", 18, false},
      {"Exit", "<Up><Enter>", 18, false},
      {"Left after Exit", "<Up><Enter><Left>", 3, false},
      {"Left", "<Left>", 3, true},
      {"Right", "<Right>", 33, false},
      {"Right from Shell", "<Up><Up><Right>", 33, false},
  };
  const std::string blankRow = "│" + std::string(78, ' ') + "│";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const HeadlessRun run = RunHeadless(before + "<Enter>" + c.keys + "<Snap>");
    ASSERT_EQ(run.screens.size(), 3u);
    const std::string& screen = run.screens[1];
    EXPECT_EQ(SnapshotAttr(run.attrs[1], c.barColumn, 3), 0x2F);  // white on green
    EXPECT_EQ(SnapshotRow(screen, 5) != blankRow, c.pulldown) << SnapshotRow(screen, 5);
    if (c.barColumn == 18) {
      EXPECT_EQ(screen, run.screens[0]);
      EXPECT_EQ(run.attrs[1], run.attrs[0]);
    }
  }
}

// Walking down the items: each one highlighted in turn with its own help line, which
// covers the whole of the line before it.
TEST(FileMenu, ShowsItemsAndHelp) {
  const HeadlessRun run = RunHeadless(OpenFile + "<Snap><Down><Snap><Down><Snap><Down><Snap><Down><Snap>");
  ASSERT_EQ(run.screens.size(), 6u);
  const char* labels[] = {"   Load   ", "   Save   ", "   Fill   ", "   Shell  ", "   Exit   "};
  const std::string help[] = {
      " : Load file from disk to buffer  ", " : Save data from buffer to disk  ",
      " : Fill range of memory with byte ", " : Shell to DOS                   ",
      " : Return to main menu            ",
  };
  for (int shown = 1; shown <= 5; ++shown) {
    SCOPED_TRACE(shown);
    const std::string& screen = run.screens[shown - 1];
    const std::string& attrs = run.attrs[shown - 1];
    for (int item = 1; item <= 5; ++item) {
      // Screen columns 1 to 28: the work-area frame, then the menu's frame round the label.
      const std::string row = "│" + std::string(15, ' ') + "│" + labels[item - 1] + "│";
      EXPECT_EQ(SnapshotRow(screen, 5 + item).substr(0, row.size()), row);
      EXPECT_EQ(ItemAttr(attrs, item), item == shown ? Highlighted : Plain);
    }
    // Row 24 begins with two 3-byte frame characters, so column 3 is byte 6.
    EXPECT_EQ(SnapshotRow(screen, 24).substr(6, 34), help[shown - 1]);
  }
}

// The menu reopens on the item it was left on, within a run.
TEST(FileMenu, RemembersItsItem) {
  const HeadlessRun run = RunHeadless(OpenFile + "<Down><Down><Esc><Enter><Snap>");
  EXPECT_EQ(ItemAttr(run.attrs[0], 3), Highlighted);
  EXPECT_EQ(ItemAttr(run.attrs[0], 1), Plain);
}

// The shell on its own: every cell and the text attribute as they were before it, whatever
// the window and colours; in a headless run the shell reads the null device and ends.
TEST(DosShell, LeavesScreenAndAttributeAsBefore) {
  static VideoCells before, after;
  static uint8_t attrAfter;
  const HeadlessRun run = RunHeadlessProgram(
      [] {
        auto cells = VideoMemory(ColourTextSegment);
        for (int i = 0; i < ScreenCells; ++i)
          cells[i] = MakeCell(static_cast<uint8_t>(33 + i % 90), static_cast<uint8_t>(i * 13));
        std::copy(cells.begin(), cells.end(), before.begin());
        SetWindow(10, 5, 60, 20);
        SetTextAttr(0x5A);
        DosShell();
        auto now = VideoMemory(ColourTextSegment);
        std::copy(now.begin(), now.end(), after.begin());
        attrAfter = GetTextAttr();
      },
      "");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(before == after);
  EXPECT_EQ(attrAfter, 0x5A);
}

}  // namespace
