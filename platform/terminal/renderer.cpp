#include "platform/terminal/renderer.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/pc/cp437.h"
#include "platform/terminal/curses_wide.h"
#include "platform/terminal/line_drawing.h"

namespace {

// What is sent for `glyph` outside a UTF-8 locale: an alternate character where one draws
// it, else an ASCII stand-in.
chtype NarrowGlyph(char32_t glyph, bool plainArrows) {
  const char plain = plainArrows ? PlainArrow(glyph) : 0;
  if (plain != 0) return static_cast<chtype>(plain);
  if (const char letter = AlternateCharacterLetter(glyph); letter != 0) return NCURSES_ACS(letter);
  return static_cast<chtype>(static_cast<unsigned char>(AsciiFallback(glyph)));
}

}  // namespace

CursorLook CursorLookOf(uint8_t startLine, uint8_t endLine) {
  if (startLine > endLine || (startLine & 0x20) != 0) return CursorLook::Hidden;
  if (startLine >= 5) return CursorLook::Underline;
  return CursorLook::Block;
}

void Renderer::Start(bool utf8) {
  utf8_ = utf8;
  const char* name = termname();
  plainArrows_ = !utf8 && !AlternateArrowsReliable(name != nullptr ? name : "");
  depth_ = ColourDepth::None;
  if (has_colors() && start_color() == OK) depth_ = ChooseColourDepth(true, COLORS, COLOR_PAIRS);
  if (depth_ != ColourDepth::None) {
    // Pair 0 is light grey on black whatever the terminal's own default colours are.
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    for (int pair = 1; pair < PairsUsed(depth_); ++pair) {
      const PairColours colours = ColoursOfPair(static_cast<short>(pair), depth_);
      init_pair(static_cast<short>(pair), colours.foreground, colours.background);
    }
  }
  Invalidate();
}

void Renderer::Draw(std::span<const uint16_t, ScreenCells> cells, ScreenPoint cursor,
                    CursorLook look) {
  for (int index = 0; index < ScreenCells; ++index) {
    const uint16_t cell = cells[index];
    if (shownValid_ && shown_[index] == cell) continue;
    const CellLook cellLook = LookOfAttribute(CellAttribute(cell), depth_);
    attr_t attributes = A_NORMAL;
    if (cellLook.bold) attributes |= A_BOLD;
    if (cellLook.blink) attributes |= A_BLINK;
    if (cellLook.reverse) attributes |= A_REVERSE;
    const char32_t glyph = Cp437ToUnicode(CellCharacter(cell));
    // The string forms write without moving the cursor, so the bottom-right cell is safe.
    if (utf8_) {
      const wchar_t text[2] = {static_cast<wchar_t>(glyph), L'\0'};
      cchar_t shown;
      setcchar(&shown, text, attributes, cellLook.pair, nullptr);
      mvadd_wchnstr(index / ScreenColumns, index % ScreenColumns, &shown, 1);
    } else {
      chtype shown = NarrowGlyph(glyph, plainArrows_);
      shown |= attributes | static_cast<chtype>(COLOR_PAIR(cellLook.pair));
      mvaddchnstr(index / ScreenColumns, index % ScreenColumns, &shown, 1);
    }
    shown_[index] = cell;
  }
  shownValid_ = true;
  if (static_cast<int>(look) != cursorLook_) {
    curs_set(static_cast<int>(look));  // ERR on terminals without cursor control: ignored
    cursorLook_ = static_cast<int>(look);
  }
  move(std::clamp(cursor.row, 0, ScreenRows - 1), std::clamp(cursor.column, 0, ScreenColumns - 1));
  refresh();
}

void Renderer::ShowTooSmall(int columns, int rows) {
  char message[128];
  std::snprintf(message, sizeof message,
                "Terminal too small (%d x %d): z8prog needs %d x %d. Please enlarge it.", columns,
                rows, ScreenColumns, ScreenRows);
  erase();
  attrset(A_NORMAL);
  // Broken between words on a narrow terminal; what does not fit is cut off.
  const std::string text = message;
  int row = 0;
  for (size_t at = 0; at < text.size() && row < rows;) {
    size_t end = std::min(text.size(), at + static_cast<size_t>(std::max(columns, 1)));
    if (end < text.size()) {
      const size_t space = text.rfind(' ', end);
      if (space != std::string::npos && space > at) end = space;
    }
    mvaddnstr(row++, 0, text.c_str() + at, static_cast<int>(end - at));
    at = end;
    while (at < text.size() && text[at] == ' ') ++at;
  }
  refresh();
  Invalidate();
}

void Renderer::Invalidate() {
  shownValid_ = false;
  cursorLook_ = -1;
  clearok(curscr, TRUE);
}
