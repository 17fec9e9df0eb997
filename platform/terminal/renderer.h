// Draws video memory on the curses screen. The renderer keeps its own copy of what the
// terminal shows and writes only the cells that changed, then places and shapes the cursor.
// Screen cell (column c, row r), 0-based, is terminal cell (c, r).
#pragma once
#include <cstdint>
#include <span>

#include "platform/pc/console.h"
#include "platform/terminal/colour_map.h"
#include "platform/pc/video.h"

// The cursor as the display shows a BIOS cursor type (start and end scan line): start above
// end, or bit 5 of start set, hides it; start 5 or lower down is an underline; anything else
// a tall block. Values are curs_set's.
enum class CursorLook { Hidden = 0, Underline = 1, Block = 2 };
CursorLook CursorLookOf(uint8_t startLine, uint8_t endLine);

class Renderer {
 public:
  // Sets the colours up on the current curses screen; call once after it is open. Without
  // `utf8` (the locale cannot encode the glyphs) frames and blocks are drawn through the
  // terminal's alternate character set (arrows as plain "<>^v" where its arrows are not
  // reliable) and other glyphs beyond ASCII as '?'.
  void Start(bool utf8);
  // Brings the terminal up to date with `cells`, the cursor at `cursor` (0-based).
  void Draw(std::span<const uint16_t, ScreenCells> cells, ScreenPoint cursor, CursorLook look);
  // Shows only the message that the terminal (`columns` x `rows`) is too small.
  void ShowTooSmall(int columns, int rows);
  // Forgets what the terminal shows: the next Draw repaints every cell.
  void Invalidate();

 private:
  ColourDepth depth_ = ColourDepth::None;
  bool utf8_ = true;
  bool plainArrows_ = false;  // arrows as plain letters, not alternate characters
  VideoCells shown_{};
  bool shownValid_ = false;
  int cursorLook_ = -1;  // last curs_set value, -1 not yet set
};
