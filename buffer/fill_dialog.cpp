#include "buffer/fill_dialog.h"

#include <array>
#include <cstdint>

#include "buffer/data_buffer.h"
#include "buffer/range_error.h"
#include "platform/pc/console.h"
#include "screen/hex_text.h"
#include "screen/key_codes.h"
#include "screen/line_input.h"
#include "screen/primitives.h"
#include "screen/text.h"
#include "screen/text_colours.h"

namespace {

// The progress mark turns one step every 128 bytes: the marks stand at these counts, and
// at WrapCount the count falls back to WrapTo, one step before the first mark.
struct ProgressStep {
  uint32_t count;
  char mark;
};
constexpr std::array<ProgressStep, 4> ProgressSteps = {{
    {127, '-'}, {255, '/'}, {383, '|'}, {511, '\\'},
}};
constexpr uint32_t WrapCount = 639;
constexpr uint32_t WrapTo = 126;

// Draws the box: screen columns 32-70, rows 9-14 with the shadow; leaves the console window
// at screen columns 1-78, rows 5-24, yellow text, the cursor shown.
void DrawFillBox() {
  PaintBlock(31, 9, 67, 13, LightGrey);
  ShadeBlock(32, 10, 69, 14, Black);
  SetWindow(1, 5, 78, 24);
  DrawVideoFrame('d', 'd', 33, 9, 35, 5, White);
  ShadeBlock(31, 9, 67, 13, LightGrey);
  GotoXY(45, 5);
  SetTextColor(Yellow);
  SetTextBackground(Cyan);  // cyan title on the top edge
  WriteText("    FILL    ");
  SetTextBackground(Black);
  CursorOn();
}

// Asks at window row `row`; false when the user pressed Esc.
bool AskField(int row, const char* prompt, uint8_t maxLen, Text& text) {
  GotoXY(35, row);
  WriteText(prompt);
  InputLine(text, maxLen);
  return !IsEscText(text);
}

}  // namespace

void FillRange(BufferState& buffer, uint16_t start, uint16_t end, uint8_t value) {
  WriteText(" ... ");
  const int markX = WhereX();
  const int markY = WhereY();
  CursorOff();
  uint32_t count = 0;
  for (int index = start; index <= end && index < DataBufferSize; ++index) {
    buffer.DataBuffer[index] = value;
    ++count;
    for (const ProgressStep& step : ProgressSteps) {
      if (count == step.count) {
        GotoXY(markX, markY);
        WriteChar(static_cast<uint8_t>(step.mark));
      }
    }
    if (count == WrapCount) count = WrapTo;
  }
  CursorOn();
}

void FillDialog(BufferState& buffer) {
  SaveArea area;
  SaveRegion(31, 9, 69, 14, area);
  DrawFillBox();
  Text text;
  for (;;) {
    SetTextBackground(LightGrey);
    PaintBlock(33, 10, 65, 12, LightGrey);
    if (!AskField(6, "Start Address : ", 5, text)) break;
    const uint16_t start = HexToWord(text);
    if (!AskField(7, "End Address   : ", 5, text)) break;
    uint16_t end = HexToWord(text);
    if (end > DataBufferTop) {
      end = DataBufferTop;
      WriteChar(BellChar);
    }
    if (start > end) {
      if (RangeErrorLeaves(35, 8)) break;
      continue;
    }
    if (!AskField(8, "Data     : ", 2, text)) break;
    const uint8_t value = static_cast<uint8_t>(HexToWord(text));
    buffer.EditTop = start;
    FillRange(buffer, start, end, value);
  }
  SetTextBackground(Blue);
  RestoreRegion(31, 9, 69, 14, area);
}
