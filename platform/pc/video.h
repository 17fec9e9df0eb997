// Text video memory of the PC: 80 x 25 cells, row after row from the top-left.
// A cell is 16 bits: low byte the character (code page 437), high byte the attribute
// (bits 0-3 foreground, bits 4-6 background, bit 7 blink). Console writes and direct
// cell writes both land here; the display backend shows the colour segment.
#pragma once
#include <array>
#include <cstdint>
#include <span>

inline constexpr int ScreenColumns = 80;
inline constexpr int ScreenRows = 25;
inline constexpr int ScreenCells = ScreenColumns * ScreenRows;

inline constexpr uint16_t ColourTextSegment = 0xB800;  // video mode 3, shown on the display
inline constexpr uint16_t MonoTextSegment = 0xB000;    // video mode 7; not shown on this PC

using VideoCells = std::array<uint16_t, ScreenCells>;

// The cells of the text segment `segment`. B800h is the screen; any other segment is
// the (never displayed) monochrome adapter's memory.
std::span<uint16_t, ScreenCells> VideoMemory(uint16_t segment);

// The program's own video variables, kept with the PC's video memory and renewed with it:
// the text segment it writes to, chosen once at start-up from the BIOS video mode (B800h
// after a fresh start), and the cursor shape it keeps to set again, as start and end scan
// lines (6-7 after a fresh start).
struct CursorShapeLines {
  uint8_t start, end;
  bool operator==(const CursorShapeLines&) const = default;
};
uint16_t& ProgramVideoSegment();
CursorShapeLines& ProgramCursorShape();

inline constexpr uint16_t MakeCell(uint8_t character, uint8_t attribute) {
  return static_cast<uint16_t>(character | (attribute << 8));
}
inline constexpr uint8_t CellCharacter(uint16_t cell) { return static_cast<uint8_t>(cell); }
inline constexpr uint8_t CellAttribute(uint16_t cell) { return static_cast<uint8_t>(cell >> 8); }
