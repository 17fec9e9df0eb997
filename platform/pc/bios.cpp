#include "platform/pc/bios.h"

#include "platform/pc/pc_state.h"

uint16_t BiosLptBase(int index) { return InstalledPortBase(index - 1); }

uint8_t BiosVideoMode() { return 3; }

void BiosSetCursorType(uint8_t startLine, uint8_t endLine) {
  CurrentPc().machine.cursorType = {startLine, endLine};
}

void BiosGetCursorType(uint8_t& startLine, uint8_t& endLine) {
  const CursorType& cursorType = CurrentPc().machine.cursorType;
  startLine = cursorType.startLine;
  endLine = cursorType.endLine;
}
