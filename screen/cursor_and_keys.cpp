// The cursor shape through the BIOS video service, and the key reader.
#include "platform/pc/bios.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/video.h"
#include "screen/primitives.h"

void CursorOn() { BiosSetCursorType(6, 7); }
void CursorOff() { BiosSetCursorType(1, 0); }
void GetCursorShape() {
  CursorShapeLines& shape = ProgramCursorShape();
  BiosGetCursorType(shape.start, shape.end);
}
void SetCursorShape() { BiosSetCursorType(ProgramCursorShape().start, ProgramCursorShape().end); }

uint16_t GetKey(uint8_t& ch) {
  ch = ReadKey();
  if (ch != 0) return 0;
  return ReadKey();
}
