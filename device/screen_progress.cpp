#include "device/screen_progress.h"

#include "buffer/data_buffer.h"
#include "platform/console.h"
#include "screen/primitives.h"

namespace {

class ScreenSink final : public ProgressSink {
 public:
  void Cell() override { ScreenCell(); }
};
ScreenSink screenSink;

}  // namespace

void ScreenCell() { WriteChar(178); }

ProgressSink& ScreenProgress() { return screenSink; }

int16_t ProgramOnScreen(const ChipRange& range, bool& counterWrapped) {
  SetTextBackground(7);
  GotoXY(15, WhereY());
  SetTextColor(14);
  CursorOff();
  return ProgramRange(range, buffer.DataBuffer, screenSink, counterWrapped);
}
