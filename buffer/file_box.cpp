#include "buffer/file_box.h"

#include "platform/console.h"

void DrawFileBox(SaveArea& area, const char* title) {
  SaveRegion(27, 9, 77, 14, area);
  PaintBlock(27, 9, 76, 13, 0);
  DrawVideoFrame('d', 'd', 28, 9, 50, 5, 15);
  ShadeBlock(28, 10, 77, 14, 0);
  ShadeBlock(27, 9, 76, 13, 7);
  GotoXY(45, 5);
  SetTextColor(14);
  SetTextBackground(11);
  WriteText(title);
}

void RemoveFileBox(const SaveArea& area) { RestoreRegion(27, 9, 77, 14, area); }
