// Blank check: scans the whole device, address 0 to DeviceTop, for bytes other than FFh,
// in a small box with a track of 16 progress cells. Positions are work-area window cells.
#include "adapter/adapter.h"
#include "adapter/sequences.h"
#include "screen/text_colours.h"
#include "device/burn_journal.h"
#include "device/operation_range.h"
#include "device/device_dialogs.h"
#include "device/device_keys.h"
#include "device/operation_runner.h"
#include "device/screen_progress.h"
#include "platform/pc/console.h"
#include "screen/hex_text.h"
#include "screen/primitives.h"

namespace {
constexpr int TrackCells = 16;  // a 2048-byte device fills them all, a 1024-byte one half
}  // namespace

void BlankCheckDialog(DeviceContext& context) {
  Adapter& adapter = context.adapter;
  // The box with its shadow: screen columns 25 to 48, rows 7 to 12.
  SaveArea area;
  SaveRegion(24, 7, 47, 12, area);
  ShadeBlock(25, 8, 47, 12, Black);
  PaintBlock(24, 7, 45, 10, LightGrey);
  SetTextColor(White);
  SetTextBackground(LightGrey);
  DrawFrame(24, 3, 45, 7);

  if (!context.session.AdapterPresent) {
    GotoXY(29, 5);
    SetTextColor(Yellow);
    WriteText("No adapter...");
  } else {
    SetTextColor(Blue);
    GotoXY(27, 5);
    for (int i = 0; i < TrackCells; ++i) ScreenCell();
    GotoXY(27, 5);
    SetTextColor(Yellow);
    CursorOff();
    const OperationRange range = DialogRange(context.settings);
    ChipOperation operation = BeginOperation(context.journal, adapter, "blank", range);
    ScreenSteps view;
    const OperationResult scan =
        RunOperation(adapter, {OperationKind::Blank, range, context.buffer.DataBuffer}, view);
    NoteResult(operation, scan);
    JournalOperation(context.journal, adapter, operation);
    SetTextColor(Black);
    GotoXY(28, 6);
    if (scan.ok) {
      WriteText("Blank ok...");
    } else {
      WriteText("Error at ");
      WriteText(WordToHex(static_cast<uint16_t>(scan.address)));
      WriteChar(BellChar);
    }
  }
  WaitForKey();
  RestoreRegion(24, 7, 47, 12, area);
}
