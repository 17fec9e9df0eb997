// Temporary stand-ins until the screen toolkit lands.
#include "screen/hex_text.h"
#include "screen/line_input.h"
#include "screen/menus.h"
#include "screen/primitives.h"
uint16_t VideoSegment = 0xB800;
CursorShapeLines CursorShape{6, 7};
void SetupVideo() {}
void DrawFrame(uint16_t, uint16_t, uint16_t, uint16_t) {}
void PaintBlock(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t) {}
void ShadeBlock(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t) {}
void SaveRegion(uint16_t, uint16_t, uint16_t, uint16_t, SaveArea&) {}
void RestoreRegion(uint16_t, uint16_t, uint16_t, uint16_t, const SaveArea&) {}
void SaveScreen(ScreenSaveArea&) {}
void RestoreScreen(const ScreenSaveArea&) {}
void DrawVideoFrame(char, char, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t) {}
void CursorOn() {}
void CursorOff() {}
void GetCursorShape() {}
void SetCursorShape() {}
// Answers Esc with scan code 0 at once, so a loop that waits for Enter or Esc ends on its first
// pass.
uint16_t GetKey(uint8_t& ch) { ch = 27; return 0; }
void BarMenu(uint16_t&, uint16_t, uint16_t, const MenuRecord&, const MenuHelp&, int16_t) {}
// Reports Esc and leaves `sel` as the caller set it, so a caller that repeats while the key is
// Enter stops.
void PullDownMenu(uint16_t&, uint8_t& key, uint16_t, uint16_t, uint16_t, uint16_t, MenuRecord&, const MenuHelp&) { key = 27; }
// The one-character text 27 is what IsEscText takes for a cancelled field.
void InputLine(Text& s, uint8_t) { s = "\x1b"; }
void AskKey(uint8_t& a, const ByteSet&, uint8_t, uint8_t) { a = 27; }
void UpperCaseText(Text&) {}
uint16_t HexToWord(const Text&) { return 0; }
// Writes 0 instead of leaving `v` alone, so the caller has a defined value to read.
void HexToLong(const Text&, int32_t& v) { v = 0; }
Text ByteToHex(uint8_t) { return "00"; }
Text WordToHex(uint16_t) { return "0000"; }
