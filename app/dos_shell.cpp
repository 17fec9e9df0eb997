#include "app/dos_shell.h"

#include <cstdint>

#include "platform/pc/console.h"
#include "platform/pc/shell.h"
#include "screen/primitives.h"
#include "screen/text_colours.h"

void DosShell() {
  ScreenSaveArea screen;
  SaveScreen(screen);
  SetWindow(1, 1, 80, 25);
  const uint8_t attribute = GetTextAttr();
  SetTextColor(LightGrey);
  SetTextBackground(Black);
  ClearWindow();
  WriteText("Exit Return to KV640...");
  WriteLineEnd();
  // Whether the interpreter ran is not examined: if it cannot start, the screen comes back.
  RunCommandInterpreter();
  RestoreScreen(screen);
  SetTextAttr(attribute);
}
