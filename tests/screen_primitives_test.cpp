#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <set>
#include <utility>

#include "platform/pc/bios.h"
#include "platform/pc/console.h"
#include "platform/pc/video.h"
#include "screen/primitives.h"
#include "tests/screen_fixture.h"

namespace {

using namespace screen_test;
using CellSet = std::set<std::pair<int, int>>;  // (column, row), screen convention

// Copies the cells because VideoMemory gives a view of the live screen, which the next drawing
// call changes.
VideoCells Snapshot() {
  VideoCells copy;
  std::ranges::copy(VideoMemory(ColourTextSegment), copy.begin());
  return copy;
}

// Only differing values count: a cell rewritten with what it already held isn't reported. Tests
// that must notice such writes fill the screen with a pattern first.
CellSet ChangedCells(const VideoCells& before) {
  CellSet changed;
  auto now = VideoMemory(ColourTextSegment);
  for (int i = 0; i < ScreenCells; ++i) {
    // Index 336, for example, is column 336 % 80 + 1 = 17 and row 336 / 80 + 1 = 5.
    if (now[i] != before[i]) changed.insert({i % ScreenColumns + 1, i / ScreenColumns + 1});
  }
  return changed;
}

CellSet Rectangle(int x1, int y1, int x2, int y2) {
  CellSet cells;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) cells.insert({x, y});
  return cells;
}

class Primitives : public ScreenTest {
 protected:
  // Every cell of the single-line box (left, top)-(right, bottom), screen convention: its
  // corners and its edges, in attribute `attribute`.
  void ExpectSingleLineBox(int left, int top, int right, int bottom, uint8_t attribute) {
    EXPECT_EQ(Cell(left, top), MakeCell(0xDA, attribute));
    EXPECT_EQ(Cell(right, top), MakeCell(0xBF, attribute));
    EXPECT_EQ(Cell(left, bottom), MakeCell(0xC0, attribute));
    EXPECT_EQ(Cell(right, bottom), MakeCell(0xD9, attribute));
    // The corners are left out here and in the loop below, since they have characters of their
    // own.
    for (int x = left + 1; x < right; ++x) {
      EXPECT_EQ(Cell(x, top), MakeCell(0xC4, attribute)) << x;
      EXPECT_EQ(Cell(x, bottom), MakeCell(0xC4, attribute)) << x;
    }
    for (int y = top + 1; y < bottom; ++y) {
      EXPECT_EQ(Cell(left, y), MakeCell(0xB3, attribute)) << y;
      EXPECT_EQ(Cell(right, y), MakeCell(0xB3, attribute)) << y;
    }
  }
};

TEST_F(Primitives, PaintBlockAndDrawFrameCoverTheSameCells) {
  SetWindow(2, 5, 80, 24);  // the work area
  SetTextAttr(0x1E);
  VideoCells before = Snapshot();
  // The window doesn't shift these coordinates: column 16 counted from 0 is screen column 17, and
  // row 5 stays row 5.
  PaintBlock(16, 5, 27, 11, 7);
  const CellSet painted = ChangedCells(before);
  EXPECT_EQ(painted, Rectangle(17, 5, 28, 11));
  EXPECT_EQ(Cell(17, 5), MakeCell(' ', 0x7E));  // background from colour, foreground kept
  EXPECT_EQ(Cell(28, 11), MakeCell(' ', 0x7E));

  Install("");
  SetWindow(2, 5, 80, 24);
  SetTextAttr(0x7F);
  before = Snapshot();
  // Here the window does count: with its origin at (2, 5), window (16, 1) is screen (17, 5), the
  // corner PaintBlock reached with (16, 5).
  DrawFrame(16, 1, 27, 7);
  CellSet border = Rectangle(17, 5, 28, 11);
  // Taking out the interior leaves the border alone, so the comparison also proves that the frame
  // doesn't fill its inside.
  for (const auto& inner : Rectangle(18, 6, 27, 10)) border.erase(inner);
  EXPECT_EQ(ChangedCells(before), border);
  ExpectSingleLineBox(17, 5, 28, 11, 0x7F);
  EXPECT_EQ(WhereX(), 28);  // just after the bottom-right corner
  EXPECT_EQ(WhereY(), 7);
}

TEST_F(Primitives, PaintBlockTakesBlinkFromBrightColours) {
  SetTextAttr(0x0E);
  PaintBlock(0, 1, 1, 1, 12);
  // Colour 12 moves whole into the high four bits, so its brightness bit becomes the blink bit:
  // 0xC0 with the foreground E gives 0xCE.
  EXPECT_EQ(Cell(1, 1), MakeCell(' ', 0xCE));
}

TEST_F(Primitives, ShadeKeepsCharactersAndForegroundsAndRestoreBringsThemBack) {
  FillPattern();
  const VideoCells before = Snapshot();
  SaveArea area{};
  SaveRegion(9, 3, 20, 8, area);  // larger than the shadow
  ShadeBlock(10, 4, 18, 7, 0);
  // Goes over the whole screen, so cells outside the shaded block are shown to be unchanged as
  // well.
  for (const auto& [column, row] : Rectangle(1, 1, 80, 25)) {
    const uint16_t old = before[(row - 1) * 80 + column - 1];
    const bool inside = column >= 11 && column <= 19 && row >= 4 && row <= 7;
    const uint8_t expected = inside ? (CellAttribute(old) & 0x0F) : CellAttribute(old);
    ASSERT_EQ(CharAt(column, row), CellCharacter(old)) << column << "," << row;
    ASSERT_EQ(AttrAt(column, row), expected) << column << "," << row;
  }
  // Unlike PaintBlock, shading drops the brightness bit: 9 becomes background 1, hence 0x10.
  ShadeBlock(10, 4, 18, 7, 9);  // colour 9: blue background, no blink
  EXPECT_EQ(AttrAt(11, 4), 0x10 | (CellAttribute(before[3 * 80 + 10]) & 0x0F));
  RestoreRegion(9, 3, 20, 8, area);
  EXPECT_TRUE(ChangedCells(before).empty());
}

TEST_F(Primitives, SaveRegionFillsTheAreaRowByRowAndRestoresExactly) {
  FillPattern();
  const VideoCells before = Snapshot();
  SaveArea area;
  // A marker in the whole area shows where SaveRegion stops: 17 x 8 = 136 cells end at index 135,
  // so index 136 must still hold it.
  area.fill(0xBEEF);
  SaveRegion(47, 5, 63, 12, area);  // 17 columns by 8 rows
  EXPECT_EQ(area[0], before[4 * 80 + 47]);
  EXPECT_EQ(area[16], before[4 * 80 + 63]);
  // Rows are packed without gaps: the second row starts right after the 17 cells of the first.
  EXPECT_EQ(area[17], before[5 * 80 + 47]);
  EXPECT_EQ(area[135], before[11 * 80 + 63]);
  EXPECT_EQ(area[136], 0xBEEF);

  SetTextAttr(0x4F);
  // Paints over more than the saved region, so the restore has real damage to undo. Only the
  // region itself is then compared, as the cells around it stay painted.
  PaintBlock(40, 1, 79, 25, 4);
  RestoreRegion(47, 5, 63, 12, area);
  const CellSet changed = ChangedCells(before);
  for (const auto& cell : Rectangle(48, 5, 64, 12)) EXPECT_EQ(changed.count(cell), 0u);
}

TEST_F(Primitives, SaveScreenRoundTrip) {
  FillPattern();
  const VideoCells before = Snapshot();
  ScreenSaveArea area;
  SaveScreen(area);
  ClearWindow();
  RestoreScreen(area);
  EXPECT_TRUE(ChangedCells(before).empty());
}

// Rectangles that run off the screen or past the area are clipped, never written beyond.
TEST_F(Primitives, BlocksAndRegionsStayInsideScreenAndArea) {
  const VideoCells before = Snapshot();
  SetTextAttr(0x07);
  // Row 26 doesn't exist, so only row 25 may change.
  PaintBlock(0, 25, 79, 26, 1);
  EXPECT_EQ(ChangedCells(before), Rectangle(1, 25, 80, 25));
  // Row 0 is cut off but row 1 is still shaded: colour 2 behind the foreground 7 gives 0x27.
  ShadeBlock(70, 0, 79, 1, 2);
  EXPECT_EQ(AttrAt(71, 1), 0x27);

  FillPattern();
  const VideoCells pattern = Snapshot();
  SaveArea area{};
  SaveRegion(0, 1, 79, 25, area);  // 2000 cells: only the first 601 fit
  EXPECT_EQ(area[600], pattern[600]);
  // Blanks the screen so that pattern cells seen afterwards can only come from the restore.
  ClearWindow();
  RestoreRegion(0, 1, 79, 25, area);
  // The area ends at index 600, part of the way through row 8, so that row is still restored at
  // its start while row 9 stays blank.
  EXPECT_EQ(Cell(1, 8), pattern[7 * 80]);  // cell 560: restored
  EXPECT_EQ(Cell(2, 8), pattern[561]);
  EXPECT_EQ(Cell(1, 9), MakeCell(' ', 0x07));  // cell 640: beyond the area, untouched
}

struct VideoFrameCase {
  const char* name;
  // In the table d and D give double lines, and the other characters used, x and the blank
  // included, give single ones.
  char hStyle, vStyle;
  uint8_t x, y, width, height;
  // Expected drawing as rows of characters from the top-left corner; empty: nothing drawn.
  std::vector<std::vector<uint8_t>> rows;
};
void PrintTo(const VideoFrameCase& c, std::ostream* os) { *os << c.name; }

class VideoFrames : public ScreenTest, public ::testing::WithParamInterface<VideoFrameCase> {};

TEST_P(VideoFrames, DrawsCheckedBoxes) {
  const VideoFrameCase& c = GetParam();
  FillPattern();
  const VideoCells before = Snapshot();
  DrawVideoFrame(c.hStyle, c.vStyle, c.x, c.y, c.width, c.height, 0x3E);
  CellSet expected;
  for (std::size_t r = 0; r < c.rows.size(); ++r) {
    for (std::size_t col = 0; col < c.rows[r].size(); ++col) {
      // A zero leaves the cell out of the expected set, so the final comparison requires it to be
      // unchanged.
      if (c.rows[r][col] == 0) continue;  // inside the box or not drawn
      const int column = c.x + static_cast<int>(col), row = c.y + static_cast<int>(r);
      expected.insert({column, row});
      EXPECT_EQ(Cell(column, row), MakeCell(c.rows[r][col], 0x3E)) << column << "," << row;
    }
  }
  EXPECT_EQ(ChangedCells(before), expected);
}

// A height of 1 or 26 still draws the two top corners but no edges or bottom. A width of 1 or 81,
// or a start outside columns 1 to 80 or rows 1 to 25, draws nothing.
INSTANTIATE_TEST_SUITE_P(
    Styles, VideoFrames,
    ::testing::Values(
        VideoFrameCase{"DoubleDouble", 'd', 'd', 3, 2, 4, 3,
                       {{0xC9, 205, 205, 0xBB}, {186, 0, 0, 186}, {0xC8, 205, 205, 0xBC}}},
        VideoFrameCase{"SingleHorizontalDoubleVertical", 'x', 'D', 3, 2, 3, 3,
                       {{0xD6, 196, 0xB7}, {186, 0, 186}, {0xD3, 196, 0xBD}}},
        VideoFrameCase{"DoubleHorizontalSingleVertical", 'D', 's', 3, 2, 3, 3,
                       {{0xD5, 205, 0xB8}, {179, 0, 179}, {0xD4, 205, 0xBE}}},
        VideoFrameCase{"SingleSingle", ' ', 'S', 1, 24, 2, 2, {{0xDA, 0xBF}, {0xC0, 0xD9}}},
        VideoFrameCase{"HeightOneOnlyTopCorners", 's', 's', 10, 5, 4, 1, {{0xDA, 0, 0, 0xBF}}},
        VideoFrameCase{"HeightTwentySixOnlyTopCorners", 's', 's', 10, 1, 3, 26, {{0xDA, 0, 0xBF}}},
        VideoFrameCase{"WidthOne", 's', 's', 10, 5, 1, 3, {}},
        VideoFrameCase{"WidthEightyOne", 's', 's', 1, 5, 81, 3, {}},
        VideoFrameCase{"ColumnZero", 's', 's', 0, 5, 4, 3, {}},
        VideoFrameCase{"ColumnEightyOne", 's', 's', 81, 5, 4, 3, {}},
        VideoFrameCase{"RowZero", 's', 's', 5, 0, 4, 3, {}},
        VideoFrameCase{"RowTwentySix", 's', 's', 5, 26, 4, 3, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Primitives, WholeScreenVideoFrameHasItsEdgesAndLeavesTheInside) {
  FillPattern();
  const VideoCells before = Snapshot();
  DrawVideoFrame('s', 's', 1, 1, 80, 25, 0x1F);
  ExpectSingleLineBox(1, 1, 80, 25, 0x1F);
  // Two full rows of 80 and two sides of 23 rows, 206 cells in all, with the corners counted once.
  EXPECT_EQ(ChangedCells(before).size(), 2u * 80 + 2u * 23);
}

// An extended key comes back as its scan code with ch set to 0; a plain key returns 0 and puts its
// character in ch. Callers need both values to tell Up (72) from the letter H, which has the same
// number.
TEST_F(Primitives, GetKeyGivesScanCodesOfExtendedKeys) {
  Type(Up + "a");
  uint8_t ch = 99;
  EXPECT_EQ(GetKey(ch), 72);
  EXPECT_EQ(ch, 0);
  EXPECT_EQ(GetKey(ch), 0);
  EXPECT_EQ(ch, 'a');
}

TEST_F(Primitives, CursorShapes) {
  uint8_t start = 0, end = 0;
  CursorOff();
  BiosGetCursorType(start, end);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 0);
  GetCursorShape();
  EXPECT_EQ(ProgramCursorShape().start, 1);
  CursorOn();
  BiosGetCursorType(start, end);
  EXPECT_EQ(start, 6);
  EXPECT_EQ(end, 7);
  ProgramCursorShape() = {1, 12};
  SetCursorShape();
  BiosGetCursorType(start, end);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 12);
}

}  // namespace
