#include "platform/video.h"

namespace {
// Both text segments start as blanks in light grey on black, as after a mode set.
VideoCells FreshCells() {
  VideoCells cells;
  cells.fill(MakeCell(' ', 0x07));
  return cells;
}
VideoCells colourSegment = FreshCells();
VideoCells monoSegment = FreshCells();
}  // namespace

std::span<uint16_t, ScreenCells> VideoMemory(uint16_t segment) {
  return segment == ColourTextSegment ? std::span<uint16_t, ScreenCells>(colourSegment)
                                      : std::span<uint16_t, ScreenCells>(monoSegment);
}

void ClearVideoMemory() {
  colourSegment = FreshCells();
  monoSegment = FreshCells();
}
