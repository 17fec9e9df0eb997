#include "device/screen_progress.h"

#include "buffer/data_buffer.h"
#include "platform/console.h"
#include "screen/primitives.h"
#include "screen/text_colours.h"

namespace {

class ScreenSink final : public ProgressSink {
 public:
  void Cell() override { ScreenCell(); }
};
ScreenSink screenSink;

}  // namespace

void ScreenCell() { WriteChar(178); }

ProgressSink& ScreenProgress() { return screenSink; }

void PlaceProgrammingCells() {
  SetTextBackground(LightGrey);
  GotoXY(15, WhereY());
  SetTextColor(Yellow);
  CursorOff();
}

SequenceResult ProgramOnScreen(Adapter& adapter, const ChipRange& range) {
  PlaceProgrammingCells();
  return ProgramRange(adapter, range, buffer.DataBuffer, screenSink);
}
