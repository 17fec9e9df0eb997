#include "platform/pc/console.h"

#include "platform/pc/backend.h"
#include "platform/pc/pc_state.h"
#include "platform/pc/trace.h"
#include "platform/pc/video.h"

namespace {

ConsoleState& Console() { return CurrentPc().machine.console; }

int WindowWidth() { return Console().window.x2 - Console().window.x1 + 1; }
int WindowHeight() { return Console().window.y2 - Console().window.y1 + 1; }

// The video cell at window-relative (x, y).
uint16_t& WindowCell(int x, int y) {
  const int column = Console().window.x1 + x - 2;
  const int row = Console().window.y1 + y - 2;
  return VideoMemory(ColourTextSegment)[row * ScreenColumns + column];
}

void BlankRow(int y, int fromX) {
  for (int x = fromX; x <= WindowWidth(); ++x) WindowCell(x, y) = MakeCell(' ', Console().textAttr);
}

// Rows fromY + 1 .. bottom move up one row inside the window; the bottom row comes in blank.
void ScrollUpFrom(int fromY) {
  for (int y = fromY; y < WindowHeight(); ++y)
    for (int x = 1; x <= WindowWidth(); ++x) WindowCell(x, y) = WindowCell(x, y + 1);
  BlankRow(WindowHeight(), 1);
}

void LineFeed() {
  if (Console().cursorY < WindowHeight())
    ++Console().cursorY;
  else
    ScrollUpFrom(1);
}

void RingBell() {
  TraceLine("bell");
  if (PcInstalled()) CurrentBackend().Bell();
}

}  // namespace

void SetWindow(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > ScreenColumns || y2 > ScreenRows || x1 > x2 || y1 > y2) return;
  Console().window = {x1, y1, x2, y2};
  Console().cursorX = 1;
  Console().cursorY = 1;
}

WindowRect CurrentWindow() { return Console().window; }

void GotoXY(int x, int y) {
  if (x < 1 || y < 1 || x > WindowWidth() || y > WindowHeight()) return;
  Console().cursorX = x;
  Console().cursorY = y;
}

int WhereX() { return Console().cursorX; }
int WhereY() { return Console().cursorY; }

void SetTextColor(int colour) {
  Console().textAttr = static_cast<uint8_t>((Console().textAttr & 0x70) | (colour & 0x0F) |
                                          (colour >= 16 ? 0x80 : 0));
}

void SetTextBackground(int colour) {
  Console().textAttr = static_cast<uint8_t>((Console().textAttr & 0x8F) | ((colour & 7) << 4));
}

uint8_t GetTextAttr() { return Console().textAttr; }
void SetTextAttr(uint8_t attribute) { Console().textAttr = attribute; }

void ClearWindow() {
  for (int y = 1; y <= WindowHeight(); ++y) BlankRow(y, 1);
  Console().cursorX = 1;
  Console().cursorY = 1;
}

void ClearToLineEnd() { BlankRow(Console().cursorY, Console().cursorX); }

void DeleteLine() { ScrollUpFrom(Console().cursorY); }

void WriteChar(uint8_t character) {
  switch (character) {
    case 7:
      RingBell();
      return;
    case 8:
      if (Console().cursorX > 1) --Console().cursorX;
      return;
    case 10:
      LineFeed();
      return;
    case 13:
      Console().cursorX = 1;
      return;
    default:
      WindowCell(Console().cursorX, Console().cursorY) = MakeCell(character, Console().textAttr);
      if (++Console().cursorX > WindowWidth()) {
        Console().cursorX = 1;
        LineFeed();
      }
  }
}

void WriteText(std::string_view text) {
  for (char c : text) WriteChar(static_cast<uint8_t>(c));
}

void WriteLineEnd() {
  WriteChar(13);
  WriteChar(10);
}

ScreenPoint CursorScreenPosition() {
  return {Console().window.x1 + Console().cursorX - 2, Console().window.y1 + Console().cursorY - 2};
}
