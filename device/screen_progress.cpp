#include "device/screen_progress.h"

#include "platform/pc/console.h"
#include "screen/primitives.h"
#include "screen/text_colours.h"

void ScreenCell() { WriteChar(178); }

void PlaceProgrammingCells() {
  SetTextBackground(LightGrey);
  GotoXY(15, WhereY());
  SetTextColor(Yellow);
  CursorOff();
}

