#include "buffer/file_box.h"

#include "platform/pc/console.h"
#include "screen/text_colours.h"

void DrawFileBox(SaveArea& area, const char* title) {
  SaveRegion(27, 9, 77, 14, area);
  PaintBlock(27, 9, 76, 13, Black);
  DrawVideoFrame('d', 'd', 28, 9, 50, 5, White);
  ShadeBlock(28, 10, 77, 14, Black);
  ShadeBlock(27, 9, 76, 13, LightGrey);
  GotoXY(45, 5);
  SetTextColor(Yellow);
  SetTextBackground(Cyan);
  WriteText(title);
}

// The rectangle must match the one DrawFileBox saved.
void RemoveFileBox(const SaveArea& area) { RestoreRegion(27, 9, 77, 14, area); }
