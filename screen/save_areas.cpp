// Copies of screen rectangles and of the whole screen, for the menus and dialogs that must
// give back what lay under them.
#include <algorithm>
#include <cstdint>
#include <tuple>

#include "platform/pc/video.h"
#include "screen/primitives.h"
#include "screen/video_cells.h"

// Visits rows y1..y2, columns x1..x2 (block convention) with the next area index, which runs
// on from 0 without gaps. The walk stops when the area is full, so a rectangle of more than
// 601 cells never writes past the area; cells off the screen are passed over.
template <typename CellAction>
static void WalkRegion(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, CellAction action) {
  auto cells = VideoMemory(BlockSegment());
  std::size_t next = 0;
  for (long y = y1; y <= y2; ++y) {
    for (long x = x1; x <= x2; ++x) {
      if (next == std::tuple_size_v<SaveArea>) return;
      const long index = (y - 1) * ScreenColumns + x;
      if (IsScreenCell(index)) action(cells[index], next);
      ++next;
    }
  }
}

void SaveRegion(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, SaveArea& area) {
  WalkRegion(x1, y1, x2, y2, [&area](uint16_t& cell, std::size_t i) { area[i] = cell; });
}

void RestoreRegion(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, const SaveArea& area) {
  WalkRegion(x1, y1, x2, y2, [&area](uint16_t& cell, std::size_t i) { cell = area[i]; });
}

void SaveScreen(ScreenSaveArea& area) {
  auto cells = VideoMemory(BlockSegment());
  std::copy(cells.begin(), cells.end(), area.begin());
}

void RestoreScreen(const ScreenSaveArea& area) {
  std::copy(area.begin(), area.end(), VideoMemory(BlockSegment()).begin());
}
