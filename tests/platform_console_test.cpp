#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/pc/backend.h"
#include "platform/pc/console.h"
#include "platform/pc/video.h"

namespace {

// Takes screen coordinates from 1: with 80 columns, column 10 of row 5 is index 4 * 80 + 9 = 329.
// There is no range check.
uint16_t& Cell(int column, int row) {
  return VideoMemory(ColourTextSegment)[(row - 1) * ScreenColumns + column - 1];
}

// A 5 x 3 window at screen columns 10-14, rows 5-7, on a screen of '.' cells. The view shows
// the window with a ring of one cell around it, so anything written outside shows too.
class ConsoleWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallPc(PcSetup{});
    // The dots must be laid before the window is set and cleared, so that only the 15 cells inside
    // turn blank and the rest can show stray writes.
    for (uint16_t& cell : VideoMemory(ColourTextSegment)) cell = MakeCell('.', 0x07);
    SetWindow(10, 5, 14, 7);
    ClearWindow();
  }

  static std::vector<std::string> View() {
    std::vector<std::string> rows;
    for (int row = 4; row <= 8; ++row) {
      std::string text;
      for (int column = 9; column <= 15; ++column) text += static_cast<char>(CellCharacter(Cell(column, row)));
      rows.push_back(text);
    }
    return rows;
  }

  // Three rows of text; the window's last cell stays blank, as writing it would scroll.
  static void Fill3Rows() {
    GotoXY(1, 1);
    WriteText("11111222223333");
  }
};

struct WritingCase {
  const char* name;
  int startX, startY;
  std::function<void()> action;
  std::vector<std::string> view;
  int cursorX, cursorY;
};

// In the case that fills the last row, storing e in the corner cell scrolls at once, so abcde ends
// on row 2 and the cursor at (1, 3).
TEST_F(ConsoleWindow, WritingRules) {
  const std::vector<WritingCase> cases = {
      {"plain text", 1, 1, [] { WriteText("abc"); },
       {".......", ".abc  .", ".     .", ".     .", "......."}, 4, 1},
      {"wraps at the right edge", 1, 1, [] { WriteText("abcdefg"); },
       {".......", ".abcde.", ".fg   .", ".     .", "......."}, 3, 2},
      {"filling the last row scrolls the window only", 1, 3, [] { WriteText("abcde"); },
       {".......", ".     .", ".abcde.", ".     .", "......."}, 1, 3},
      {"LF keeps the column", 1, 1, [] { WriteText("ab\ncd"); },
       {".......", ".ab   .", ".  cd .", ".     .", "......."}, 5, 2},
      {"CR LF below the last row scrolls", 1, 1, [] { WriteText("1\r\n2\r\n3\r\n4"); },
       {".......", ".2    .", ".3    .", ".4    .", "......."}, 2, 3},
      {"CR goes to column 1", 1, 1, [] { WriteText("abc\rX"); },
       {".......", ".Xbc  .", ".     .", ".     .", "......."}, 2, 1},
      {"BS goes back one column", 1, 1, [] { WriteText("abc\b\bX"); },
       {".......", ".aXc  .", ".     .", ".     .", "......."}, 3, 1},
      {"BS stops at column 1", 1, 2, [] { WriteText("\b\bX"); },
       {".......", ".     .", ".X    .", ".     .", "......."}, 2, 2},
      {"the bell stores nothing", 1, 1, [] { WriteText("a\ab"); },
       {".......", ".ab   .", ".     .", ".     .", "......."}, 3, 1},
      {"WriteLineEnd is CR LF", 3, 1, [] { WriteText("x"); WriteLineEnd(); WriteText("y"); },
       {".......", ".  x  .", ".y    .", ".     .", "......."}, 2, 2},
      {"delete line pulls the rows below up", 3, 2, [] { Fill3Rows(); GotoXY(3, 2); DeleteLine(); },
       {".......", ".11111.", ".3333 .", ".     .", "......."}, 3, 2},
      {"delete the last line", 1, 1, [] { Fill3Rows(); GotoXY(4, 3); DeleteLine(); },
       {".......", ".11111.", ".22222.", ".     .", "......."}, 4, 3},
      {"clear to line end from the cursor", 1, 1, [] { WriteText("abcde"); GotoXY(3, 1); ClearToLineEnd(); },
       {".......", ".ab   .", ".     .", ".     .", "......."}, 3, 1},
      {"clear window homes the cursor", 1, 1, [] { WriteText("abcdefg"); ClearWindow(); },
       {".......", ".     .", ".     .", ".     .", "......."}, 1, 1},
  };
  for (const WritingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // GoogleTest runs SetUp once for the whole test, not for each case; without this call one
    // case's text and window would carry into the next.
    SetUp();
    GotoXY(c.startX, c.startY);
    c.action();
    EXPECT_EQ(View(), c.view);
    EXPECT_EQ(WhereX(), c.cursorX);
    EXPECT_EQ(WhereY(), c.cursorY);
  }
}

TEST_F(ConsoleWindow, ScrolledInAndClearedCellsTakeTheCurrentAttribute) {
  SetTextAttr(0x1E);
  GotoXY(1, 3);
  WriteText("abcde");  // scrolls
  EXPECT_EQ(Cell(10, 7), MakeCell(' ', 0x1E));
  EXPECT_EQ(Cell(14, 6), MakeCell('e', 0x1E));
  EXPECT_EQ(Cell(10, 5), MakeCell(' ', 0x07));  // moved up from row 6, cleared earlier
  EXPECT_EQ(Cell(15, 7), MakeCell('.', 0x07));  // outside: untouched
  SetTextAttr(0x4F);
  GotoXY(2, 2);
  ClearToLineEnd();
  EXPECT_EQ(Cell(11, 6), MakeCell(' ', 0x4F));
  EXPECT_EQ(Cell(10, 6), MakeCell('a', 0x1E));
}

TEST_F(ConsoleWindow, WindowAndCursorPlacement) {
  // Window (3, 2) is screen column 10 + 3 - 1 = 12, row 5 + 2 - 1 = 6 counted from 1, hence 11 and
  // 5 below.
  GotoXY(3, 2);
  EXPECT_EQ(CursorScreenPosition().column, 11);  // 0-based screen cell
  EXPECT_EQ(CursorScreenPosition().row, 5);
  GotoXY(6, 1);  // outside the window: ignored
  GotoXY(0, 1);
  GotoXY(1, 4);
  EXPECT_EQ(WhereX(), 3);
  EXPECT_EQ(WhereY(), 2);

  struct Rect { int x1, y1, x2, y2; };
  // Each rectangle breaks one rule: left below 1, right above 80, bottom above 25, left past
  // right, top past bottom. A refused call must leave window and cursor alone.
  for (const Rect bad : {Rect{0, 1, 80, 25}, Rect{1, 1, 81, 25}, Rect{1, 1, 80, 26},
                         Rect{5, 1, 4, 25}, Rect{1, 6, 80, 5}}) {
    SetWindow(bad.x1, bad.y1, bad.x2, bad.y2);
    EXPECT_EQ(CurrentWindow().x1, 10);
    EXPECT_EQ(CurrentWindow().y2, 7);
    EXPECT_EQ(WhereX(), 3);
  }
  SetWindow(1, 1, 80, 25);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
}

// A foreground colour replaces the low four bits and also the blink bit, which is set from 16 up:
// 0x17 with 16 gives 0x10 + 0 + 0x80 = 0x90. A background colour puts its low three bits into bits
// 4-6 and leaves blink alone: 0x8E with 3 gives 0xBE.
TEST(ConsoleColours, ForegroundBackgroundAndBlink) {
  struct Case { uint8_t start; bool foreground; int colour; uint8_t expected; };
  const Case cases[] = {
      {0x07, true, 14, 0x0E},   {0x1F, true, 4, 0x14},   {0x9F, true, 15, 0x1F},  // blink cleared
      {0x07, true, 16 + 15, 0x8F}, {0x17, true, 16, 0x90}, {0x70, true, 255, 0xFF},
      {0x07, false, 1, 0x17},   {0x8E, false, 3, 0xBE},  {0x1E, false, 9, 0x1E},  // 9 & 7 = 1
      {0xF0, false, 0, 0x80},
  };
  for (const Case& c : cases) {
    SetTextAttr(c.start);
    if (c.foreground) SetTextColor(c.colour); else SetTextBackground(c.colour);
    EXPECT_EQ(GetTextAttr(), c.expected) << int{c.start} << (c.foreground ? " fg " : " bg ") << c.colour;
  }
}

}  // namespace
