/*
 * Turns characters into cells of video memory inside a movable window. Everything works on the one
 * shared ConsoleState: WriteText and WriteLineEnd feed WriteChar, which stores through WindowCell,
 * and LineFeed scrolls once the cursor is on the bottom row. Cursor positions stay relative to the
 * window; WindowCell and CursorScreenPosition convert them to 0-based screen cells. Setting a
 * window or an attribute repaints nothing and affects only what is written later.
 */
#include "platform/console.h"

#include "platform/backend.h"
#include "platform/pc_state.h"
#include "platform/trace.h"
#include "platform/video.h"

namespace {

// The console's state; the cursor is kept window-relative and always inside the window.
struct ConsoleState {
  WindowRect window{1, 1, ScreenColumns, ScreenRows};  // screen cells, 1-based, inclusive
  int cursorX = 1;
  int cursorY = 1;
  uint8_t textAttr = 0x07;
};
ConsoleState console;

int WindowWidth() { return console.window.x2 - console.window.x1 + 1; }
int WindowHeight() { return console.window.y2 - console.window.y1 + 1; }

// The video cell at window-relative (x, y).
uint16_t& WindowCell(int x, int y) {
  // Window edge and position are both 1-based, so 2 comes off: with x1 = 11, x = 1 gives screen
  // column 10, counted from 0.
  const int column = console.window.x1 + x - 2;
  const int row = console.window.y1 + y - 2;
  return VideoMemory(ColourTextSegment)[row * ScreenColumns + column];
}

void BlankRow(int y, int fromX) {
  for (int x = fromX; x <= WindowWidth(); ++x) WindowCell(x, y) = MakeCell(' ', console.textAttr);
}

// Rows fromY + 1 .. bottom move up one row inside the window; the bottom row comes in blank.
void ScrollUpFrom(int fromY) {
  // Goes from top to bottom so that each row is read before it is overwritten. When fromY is the
  // bottom row the loop does nothing and that row is just blanked.
  for (int y = fromY; y < WindowHeight(); ++y)
    for (int x = 1; x <= WindowWidth(); ++x) WindowCell(x, y) = WindowCell(x, y + 1);
  BlankRow(WindowHeight(), 1);
}

void LineFeed() {
  if (console.cursorY < WindowHeight())
    ++console.cursorY;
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
  console.window = {x1, y1, x2, y2};
  console.cursorX = 1;
  console.cursorY = 1;
}

WindowRect CurrentWindow() { return console.window; }

void GotoXY(int x, int y) {
  if (x < 1 || y < 1 || x > WindowWidth() || y > WindowHeight()) return;
  console.cursorX = x;
  console.cursorY = y;
}

int WhereX() { return console.cursorX; }
int WhereY() { return console.cursorY; }

void SetTextColor(int colour) {
  // Blink is set afresh on each call: from 07h, colour 20 gives 84h (4 plus bit 7), and a
  // following colour 4 gives 04h.
  console.textAttr = static_cast<uint8_t>((console.textAttr & 0x70) | (colour & 0x0F) |
                                          (colour >= 16 ? 0x80 : 0));
}

void SetTextBackground(int colour) {
  console.textAttr = static_cast<uint8_t>((console.textAttr & 0x8F) | ((colour & 7) << 4));
}

uint8_t GetTextAttr() { return console.textAttr; }
void SetTextAttr(uint8_t attribute) { console.textAttr = attribute; }

void ClearWindow() {
  for (int y = 1; y <= WindowHeight(); ++y) BlankRow(y, 1);
  console.cursorX = 1;
  console.cursorY = 1;
}

void ClearToLineEnd() { BlankRow(console.cursorY, console.cursorX); }

void DeleteLine() { ScrollUpFrom(console.cursorY); }

void WriteChar(uint8_t character) {
  switch (character) {
    case 7:
      RingBell();
      return;
    case 8:
      if (console.cursorX > 1) --console.cursorX;
      return;
    case 10:
      LineFeed();
      return;
    case 13:
      console.cursorX = 1;
      return;
    default:
      WindowCell(console.cursorX, console.cursorY) = MakeCell(character, console.textAttr);
      // The wrap comes right after the store: in a window of several rows, a character put in the
      // bottom right cell scrolls the window at once and ends up one row higher.
      if (++console.cursorX > WindowWidth()) {
        console.cursorX = 1;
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
  return {console.window.x1 + console.cursorX - 2, console.window.y1 + console.cursorY - 2};
}

void ResetConsole() { console = ConsoleState{}; }
