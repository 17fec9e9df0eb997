// Boxes: DrawFrame through the console (window convention, current text attribute) and
// DrawVideoFrame straight into video memory (screen convention, its own attribute).
#include <cstdint>

#include "platform/pc/console.h"
#include "platform/pc/video.h"
#include "screen/primitives.h"
#include "screen/video_cells.h"

namespace {

constexpr uint8_t TopLeft = 218, TopRight = 191, BottomLeft = 192, BottomRight = 217;
constexpr uint8_t Horizontal = 196, Vertical = 179;

// Writes the cells strictly between the two columns, starting wherever the cursor stands, so the
// left corner must just have been written. Columns 5 and 9 give three characters; adjacent or
// equal columns give none.
void WriteHorizontalRun(uint16_t x1, uint16_t x2) {
  for (long x = static_cast<long>(x1) + 1; x <= static_cast<long>(x2) - 1; ++x) {
    WriteChar(Horizontal);
  }
}

// Each row needs its own GotoXY because writing a character moves the cursor on. The corner rows
// y1 and y2 are left out.
void WriteVerticalRun(uint16_t x, uint16_t y1, uint16_t y2) {
  for (long y = static_cast<long>(y1) + 1; y <= static_cast<long>(y2) - 1; ++y) {
    GotoXY(x, static_cast<int>(y));
    WriteChar(Vertical);
  }
}

// Corner codes in the order top-left, top-right, bottom-left, bottom-right.
struct CornerSet { uint8_t topLeft, topRight, bottomLeft, bottomRight; };

// The vertical style comes first here, the reverse of DrawVideoFrame's parameters. Mixed styles
// have corners of their own: double vertical with single horizontal starts with 0xD6.
constexpr CornerSet Corners(bool doubleVertical, bool doubleHorizontal) {
  if (doubleVertical) {
    return doubleHorizontal ? CornerSet{0xC9, 0xBB, 0xC8, 0xBC} : CornerSet{0xD6, 0xB7, 0xD3, 0xBD};
  }
  return doubleHorizontal ? CornerSet{0xD5, 0xB8, 0xD4, 0xBE} : CornerSet{0xDA, 0xBF, 0xC0, 0xD9};
}

bool IsDouble(char style) { return style == 'D' || style == 'd'; }

}  // namespace

void DrawFrame(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
  GotoXY(x1, y1);
  WriteChar(TopLeft);
  WriteHorizontalRun(x1, x2);
  GotoXY(x1, y2);
  WriteChar(BottomLeft);
  WriteHorizontalRun(x1, x2);
  WriteVerticalRun(x1, y1, y2);
  GotoXY(x2, y1);
  WriteChar(TopRight);
  WriteVerticalRun(x2, y1, y2);
  GotoXY(x2, y2);
  WriteChar(BottomRight);
}

void DrawVideoFrame(char hStyle, char vStyle, uint8_t x, uint8_t y, uint8_t width,
                    uint8_t height, uint8_t attr) {
  const bool doubleHorizontal = IsDouble(hStyle);
  const bool doubleVertical = IsDouble(vStyle);
  const uint8_t horizontal = doubleHorizontal ? 205 : 196;
  const uint8_t vertical = doubleVertical ? 186 : 179;
  const CornerSet corner = Corners(doubleVertical, doubleHorizontal);

  // The checks run on byte values, so 0 - 1 is 255 and fails like any value too large.
  if (static_cast<uint8_t>(y - 1) > 24) return;
  if (static_cast<uint8_t>(x - 1) > 79) return;
  if (static_cast<uint8_t>(width - 2) > 78) return;

  auto cells = VideoMemory(ProgramVideoSegment());
  auto put = [&](long column, long row, uint8_t character) {  // 0-based column and row
    const long index = row * ScreenColumns + column;
    if (IsScreenCell(index)) cells[index] = MakeCell(character, attr);
  };
  const long left = x - 1, top = y - 1;
  const long right = left + width - 1;

  put(left, top, corner.topLeft);
  put(right, top, corner.topRight);
  if (static_cast<uint8_t>(height - 2) > 23) return;
  const long bottom = top + height - 1;
  for (long row = top + 1; row < bottom; ++row) {
    put(left, row, vertical);
    put(right, row, vertical);
  }
  put(left, bottom, corner.bottomLeft);
  put(right, bottom, corner.bottomRight);
  for (long column = left + 1; column < right; ++column) {
    put(column, top, horizontal);
    put(column, bottom, horizontal);
  }
}
