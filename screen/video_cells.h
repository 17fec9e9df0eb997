// Direct access to text video memory for the block operations and DrawVideoFrame. Cells are
// addressed by their index in video order (row * 80 + column, both counted from 0); an index
// outside 0..1999 is never touched, so a rectangle that runs off the screen is clipped
// instead of writing past the end of video memory.
#pragma once
#include <cstdint>
#include <span>

#include "platform/pc/video.h"

// The segment the block operations use, read from the BIOS video mode at every call:
// B800h in mode 3, B000h otherwise.
uint16_t BlockSegment();

inline bool IsScreenCell(long index) { return index >= 0 && index < ScreenCells; }
