#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <string_view>
#include <utility>

#include "app/main_menu.h"
#include "platform/pc/bios.h"
#include "platform/pc/console.h"
#include "screen/menus.h"
#include "tests/screen_fixture.h"

namespace {

using namespace screen_test;

struct BarCase {
  const char* name;
  uint16_t sel;
  bool pulledDown;
  std::string keys;
  uint16_t chosen;
};
void PrintTo(const BarCase& c, std::ostream* os) { *os << c.name; }

class BarMenus : public ScreenTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(BarMenus, ChoosesTheRightItemReadingExactlyTheScript) {
  const BarCase& c = GetParam();
  Type(c.keys);
  uint16_t sel = c.sel;
  BarMenu(sel, 1, 3, MainMenuItems, MainMenuHelp, c.pulledDown);
  EXPECT_EQ(sel, c.chosen);
  EXPECT_TRUE(log_.UsedUp()) << "keys left unread";
  // The cursor has to be hidden before the first read, not merely be right again at the end.
  EXPECT_EQ(log_.readsWithCursorShown, 0);
}

// With pulledDown set, items 1, 2 and 4 return as soon as the bar reaches them, while 3 and 5 wait
// for a key. So Right from 3 gives 4 with no Enter, and without the flag the same move needs one.
// K and M have the codes 75 and 77, the scan codes of Left and Right, and must not move the bar
// when typed as letters.
INSTANTIATE_TEST_SUITE_P(
    Keys, BarMenus,
    ::testing::Values(
        BarCase{"LeftWrapsToQuit", 1, false, Left + Enter, 5},
        BarCase{"RightWrapsToProgram", 5, false, Right + Enter, 1},
        BarCase{"OtherKeysDoNothing", 2, false, Esc + Up + Down + "KMa" + Enter, 2},
        BarCase{"PulledDownWaitsOnEditThenOpensSetup", 3, true, Right, 4},
        BarCase{"PulledDownOpensFileAtOnce", 2, true, "", 2},
        BarCase{"PulledDownEditTakesEnter", 3, true, Enter, 3},
        BarCase{"PulledDownMarkedItemOpensWithoutKey", 1, true, "", 1},
        BarCase{"LeftOutOfDeviceMenuWaitsOnQuit", 5, true, Enter, 5},
        BarCase{"FromQuitRightOpensProgram", 5, true, Right, 1},
        BarCase{"WithoutPulledDownMarkedItemsWait", 3, false, Right + Enter, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// Esc does nothing on the bar, so both are read and the third read finds the script used up and
// throws.
TEST_F(BarMenus, EscOnTheBarNeverReturns) {
  Type(Esc + Esc);
  uint16_t sel = 1;
  EXPECT_THROW(BarMenu(sel, 1, 3, MainMenuItems, MainMenuHelp, false), ProgramEnded);
  EXPECT_TRUE(log_.UsedUp());
}

TEST_F(BarMenus, DrawsTheBarTheHighlightAndTheHelpLine) {
  SetTextAttr(0x1E);
  Type(Right + Enter);
  uint16_t sel = 1;
  BarMenu(sel, 1, 3, MainMenuItems, MainMenuHelp, false);
  ASSERT_EQ(sel, 2);
  std::string bar(80, ' ');
  // The first entry names std::pair so that the list's element type can be deduced; the braced
  // entries then convert to it.
  for (const auto& [column, label] :
       {std::pair{3, " Program "}, {18, "   File   "}, {33, "    Edit   "},
        {49, "   Setup   "}, {65, "    Quit    "}}) {
    // Screen columns count from 1 and string positions from 0, so Program at column 3 goes to
    // position 2.
    bar.replace(column - 1, std::string_view(label).size(), label);
  }
  EXPECT_EQ(RowText(3), bar);
  for (int column = 1; column <= 80; ++column) {
    const bool file = column >= 18 && column <= 27;
    const bool label = (column >= 3 && column <= 11) || (column >= 33 && column <= 43) ||
                       (column >= 49 && column <= 59) || (column >= 65 && column <= 76);
    // The chosen label is 0x2F and the others 0x70. The gaps have a grey background with the
    // foreground E of the 0x1E set above.
    const uint8_t expected = file ? 0x2F : label ? 0x70 : 0x7E;
    EXPECT_EQ(AttrAt(column, 3), expected) << "column " << column;
  }
  // Help texts are indexed by item number, so item 2 has entry 2. The 76 characters fill columns 3
  // to 78, and the cells on either side must stay as they were.
  EXPECT_EQ(RowText(24, 3, 76), MainMenuHelp[2]);
  for (int column = 3; column <= 78; ++column) EXPECT_EQ(AttrAt(column, 24), 0x7E);
  EXPECT_EQ(Cell(2, 24), MakeCell(' ', 0x07));
  EXPECT_EQ(Cell(79, 24), MakeCell(' ', 0x07));
  // The caller's colours and the cursor shape 6 to 7 have to survive the call.
  EXPECT_EQ(GetTextAttr(), 0x1E);
  uint8_t start = 0, end = 0;
  BiosGetCursorType(start, end);
  EXPECT_EQ(start, 6);
  EXPECT_EQ(end, 7);
}

// An item that opens at once reads no key and leaves the help line blank.
TEST_F(BarMenus, OpeningAtOnceLeavesTheHelpLineBlank) {
  // On a screen that was already blank, the check for a blank help line would pass even if nothing
  // had been written.
  FillPattern();
  SetTextAttr(0x1E);
  uint16_t sel = 4;
  BarMenu(sel, 1, 3, MainMenuItems, MainMenuHelp, true);
  ASSERT_EQ(sel, 4);
  EXPECT_EQ(RowText(24, 3, 76), std::string(76, ' '));
  for (int column = 3; column <= 78; ++column) EXPECT_EQ(AttrAt(column, 24), 0x7E) << column;
  EXPECT_EQ(Cell(79, 24), PatternCell(79, 24));
  for (int column = 49; column <= 59; ++column) EXPECT_EQ(AttrAt(column, 3), 0x2F) << column;
}

// A pull-down of three items framed at window (5, 1)-(15, 5) of the work area; its labels
// fill the frame's interior.
MenuRecord SmallMenu(uint16_t remembered) {
  // Entry 0 is empty so that items count from 1. Each item gives its row in the window and its
  // label: item 1 on window row 2 lands on screen row 6, hence the item + 5 used below.
  return {3, {{{}, {2, "  First  "}, {3, " Second  "}, {4, "  Third  "}, {}, {}, {}}}, remembered};
}
const MenuHelp SmallHelp = {"", "help one  ", "help two  ", "help three", "", "", ""};

struct PullDownCase {
  const char* name;
  uint16_t remembered;
  std::string keys;
  uint16_t sel;
  uint8_t key;
  uint8_t selAttr;  // the last highlighted label afterwards: kept on Enter and Esc only
};
void PrintTo(const PullDownCase& c, std::ostream* os) { *os << c.name; }

class PullDowns : public ScreenTest, public ::testing::WithParamInterface<PullDownCase> {
 protected:
  void Open(MenuRecord& items, uint16_t& sel, uint8_t& key) {
    // The window starts at column 2, row 5, so the frame's window corners (5, 1) and (15, 5)
    // become screen (6, 5) and (16, 9).
    SetWindow(2, 5, 80, 24);
    PullDownMenu(sel, key, 5, 1, 15, 5, items, SmallHelp);
  }
};

TEST_P(PullDowns, EndOnEnterEscLeftRightAndRememberTheItem) {
  const PullDownCase& c = GetParam();
  MenuRecord items = SmallMenu(c.remembered);
  Type(c.keys);
  uint16_t sel = 0;
  uint8_t key = 0;
  Open(items, sel, key);
  EXPECT_EQ(sel, c.sel);
  EXPECT_EQ(key, c.key);
  // The record must be updated on Left, Right and Esc too, not only on Enter.
  EXPECT_EQ(items.remembered, c.sel);
  EXPECT_TRUE(log_.UsedUp());
  for (int column = 7; column <= 15; ++column) EXPECT_EQ(AttrAt(column, c.sel + 5), c.selAttr);
  EXPECT_EQ(log_.readsWithCursorShown, 0);
  uint8_t start = 0, end = 0;
  BiosGetCursorType(start, end);
  EXPECT_EQ(start, 6);
  EXPECT_EQ(end, 7);
}

// Ending keys are 13 for Enter, 27 for Esc, and the scan codes 75 and 77 for Left and Right. The
// letters K and M have those same two numbers as characters, so the menu must tell a plain key
// from an extended one before comparing.
INSTANTIATE_TEST_SUITE_P(
    Keys, PullDowns,
    ::testing::Values(PullDownCase{"UpWrapsToLast", 1, Up + Enter, 3, 13, 0x4F},
                      PullDownCase{"DownWrapsToFirst", 3, Down + Esc, 1, 27, 0x4F},
                      PullDownCase{"EscKeepsTheRememberedItem", 3, Esc, 3, 27, 0x4F},
                      PullDownCase{"Left", 2, Left, 2, 75, 0x70},
                      PullDownCase{"RightAfterMoving", 2, Down + Right, 3, 77, 0x70},
                      PullDownCase{"LettersKAndMDoNothing", 1, "KMx\b" + Esc, 1, 27, 0x4F},
                      PullDownCase{"OtherExtendedKeysDoNothing", 2, F1 + Ext(71) + Enter, 2, 13, 0x4F}),
    [](const auto& info) { return std::string(info.param.name); });

// Two Downs take the record from item 1 to 3; the second call gets Enter alone and must return 3.
TEST_F(PullDowns, ReopensOnTheItemLastUsed) {
  MenuRecord items = SmallMenu(1);
  uint16_t sel = 0;
  uint8_t key = 0;
  Type(Down + Down + Esc);
  Open(items, sel, key);
  Type(Enter);
  Open(items, sel, key);
  EXPECT_EQ(sel, 3);
  EXPECT_EQ(key, 13);
}

TEST_F(PullDowns, DrawsBodyFrameShadowHighlightAndHelp) {
  // The shadow keeps what lies under it, which can only be seen over cells that have varied
  // characters and colours.
  FillPattern();
  SetTextAttr(0x1E);
  MenuRecord items = SmallMenu(2);
  uint16_t sel = 0;
  uint8_t key = 0;
  Type(Esc);
  Open(items, sel, key);

  // Frame from screen column 6, row 5 to column 16, row 9, white on grey.
  EXPECT_EQ(Cell(6, 5), MakeCell(218, 0x7F));
  EXPECT_EQ(Cell(16, 9), MakeCell(217, 0x7F));
  EXPECT_EQ(Cell(11, 9), MakeCell(196, 0x7F));
  EXPECT_EQ(RowText(6, 7, 9), "  First  ");
  EXPECT_EQ(RowText(7, 7, 9), " Second  ");
  for (int column = 7; column <= 15; ++column) {
    EXPECT_EQ(AttrAt(column, 6), 0x70);
    EXPECT_EQ(AttrAt(column, 7), 0x4F);  // the item Esc left highlighted
  }
  // Shadow: two columns right of the frame and one row below it, characters and
  // foregrounds kept; the cells around it untouched.
  const auto shaded = [](int column, int row) {
    const uint16_t old = PatternCell(column, row);
    // Masking with 0x0F clears the background and blink bits and leaves the foreground.
    return MakeCell(CellCharacter(old), CellAttribute(old) & 0x0F);
  };
  // The right-hand strip begins one row below the frame's top, at row 6, which is why (17, 5) is
  // checked as untouched further down.
  for (int row = 6; row <= 10; ++row) {
    EXPECT_EQ(Cell(17, row), shaded(17, row)) << row;
    EXPECT_EQ(Cell(18, row), shaded(18, row)) << row;
    EXPECT_EQ(Cell(19, row), PatternCell(19, row)) << row;
  }
  // The bottom strip begins one column in from the frame's left edge, so (6, 10) keeps its
  // pattern.
  for (int column = 7; column <= 16; ++column) EXPECT_EQ(Cell(column, 10), shaded(column, 10));
  EXPECT_EQ(Cell(6, 10), PatternCell(6, 10));
  EXPECT_EQ(Cell(17, 5), PatternCell(17, 5));
  EXPECT_EQ(RowText(24, 3, 10), "help two  ");
  EXPECT_EQ(AttrAt(3, 24), 0x7E);
  EXPECT_EQ(GetTextAttr(), 0x1E);
}

}  // namespace
