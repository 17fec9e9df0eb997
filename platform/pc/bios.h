// What the PC's BIOS data area and video service give the program.
#pragma once
#include <cstdint>

// Base I/O address of LPT1..LPT3 (`index` 1 to 3); 0 when the port is absent.
uint16_t BiosLptBase(int index);
// The video mode byte: 3, 80 x 25 colour text.
uint8_t BiosVideoMode();
// Cursor type as start and end scan lines. Start 1, end 0 (start above end with bit 5 clear
// on the 6-7 shape) is the hidden cursor the program uses; the display shows: start > end
// hidden, start >= 5 underline, otherwise a tall block.
void BiosSetCursorType(uint8_t startLine, uint8_t endLine);
void BiosGetCursorType(uint8_t& startLine, uint8_t& endLine);
