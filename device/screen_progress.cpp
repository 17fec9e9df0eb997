#include "device/screen_progress.h"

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

SequenceResult ProgramOnScreen(Adapter& adapter, const ChipRange& range, const BufferBytes& bytes) {
  SetTextBackground(LightGrey);
  GotoXY(15, WhereY());
  SetTextColor(Yellow);
  CursorOff();
  return ProgramRange(adapter, range, bytes, screenSink);
}
