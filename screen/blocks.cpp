// Coloured blocks and drop shadows, written cell by cell straight into video memory (block
// convention: x = screen column from 0, y = screen row from 1).
#include <cstdint>

#include "platform/pc/console.h"
#include "platform/pc/video.h"
#include "screen/primitives.h"
#include "screen/video_cells.h"

// The walk both block operations share: from the cell (x1, y1) each row's cells x1..x2,
// then the same column one row down, while the next row's start lies before the cell
// (x2, y2). The first row is always visited; with x1 < x2 the rows are exactly y1..y2.
template <typename CellAction>
static void WalkBlock(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, CellAction action) {
  auto cells = VideoMemory(BlockSegment());
  const long last = (static_cast<long>(y2) - 1) * ScreenColumns + x2;
  long rowStart = (static_cast<long>(y1) - 1) * ScreenColumns + x1;
  const long width = static_cast<long>(x2) - x1 + 1;
  do {
    for (long i = rowStart; i < rowStart + width; ++i) {
      if (IsScreenCell(i)) action(cells[i]);
    }
    rowStart += ScreenColumns;
  } while (rowStart < last);
}

void PaintBlock(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t colour) {
  const auto attribute =
      static_cast<uint8_t>(((colour * 16) | (GetTextAttr() & 0x0F)) & 0xFF);
  const uint16_t blank = MakeCell(' ', attribute);
  WalkBlock(x1, y1, x2, y2, [blank](uint16_t& cell) { cell = blank; });
}

void ShadeBlock(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t colour) {
  const auto background = static_cast<uint8_t>((colour * 16) & 0x70);
  WalkBlock(x1, y1, x2, y2, [background](uint16_t& cell) {
    const auto attribute = static_cast<uint8_t>(background | (CellAttribute(cell) & 0x0F));
    cell = MakeCell(CellCharacter(cell), attribute);
  });
}
