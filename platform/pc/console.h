// The console: a text window on the 80 x 25 screen with a cursor and a text attribute.
// All output lands in video memory (colour segment). Coordinates are 1-based; window
// positions are relative to the window's top-left cell.
//
// Writing rules: a character is stored at the cursor with the current attribute and the
// cursor advances; past the window's right edge it wraps to column 1 of the next row; a
// line feed or a wrap below the last row scrolls the window up one row (the new row blank
// in the current attribute). Code 7 rings the bell (nothing stored), 8 moves back one
// column (not past column 1), 10 moves down one row, 13 goes to column 1.
#pragma once
#include <cstdint>
#include <string_view>

// Screen rectangle of the window (1-based, inclusive); the cursor goes to its top-left.
// A rectangle outside the screen or with x1 > x2 or y1 > y2 is ignored.
void SetWindow(int x1, int y1, int x2, int y2);
struct WindowRect { int x1, y1, x2, y2; };
WindowRect CurrentWindow();

void GotoXY(int x, int y);  // window-relative; a position outside the window is ignored
int WhereX();               // window-relative column of the cursor
int WhereY();               // window-relative row of the cursor

// Foreground 0-15; values from 16 up also set blink (bit 7). Background 0-7.
void SetTextColor(int colour);
void SetTextBackground(int colour);
uint8_t GetTextAttr();
void SetTextAttr(uint8_t attribute);

void ClearWindow();       // blanks in the current attribute, cursor to (1, 1)
void ClearToLineEnd();    // from the cursor to the window's right edge
void DeleteLine();        // the row at the cursor; rows below move up, a blank row enters
void WriteChar(uint8_t character);
void WriteText(std::string_view text);
void WriteLineEnd();      // CR LF

// The cursor's screen cell, 0-based, for the display backend.
struct ScreenPoint { int column, row; };
ScreenPoint CursorScreenPosition();
