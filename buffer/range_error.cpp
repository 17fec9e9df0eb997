#include "buffer/range_error.h"

#include "platform/pc/console.h"
#include "screen/key_codes.h"
#include "screen/primitives.h"

bool RangeErrorLeaves(int x, int y) {
  GotoXY(x, y);
  WriteText("Range error press any key...");
  for (int i = 0; i < 3; ++i) WriteChar(BellChar);
  uint8_t key = 0;
  GetKey(key);
  return key == EscKey;
}
