#include "platform/bios.h"

#include "platform/pc_state.h"

namespace {
// The cursor type the video service keeps (interrupt 10h, functions 01h and 03h).
struct CursorType {
  uint8_t startLine = 6;
  uint8_t endLine = 7;
};
CursorType cursorType;
}  // namespace

uint16_t BiosLptBase(int index) { return InstalledPortBase(index - 1); }

uint8_t BiosVideoMode() { return 3; }

void BiosSetCursorType(uint8_t startLine, uint8_t endLine) { cursorType = {startLine, endLine}; }

void BiosGetCursorType(uint8_t& startLine, uint8_t& endLine) {
  startLine = cursorType.startLine;
  endLine = cursorType.endLine;
}

void ResetCursorType() { cursorType = CursorType{}; }
