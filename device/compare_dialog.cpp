// Compare: checks device addresses StartDevice..EndDevice against DataBuffer from index
// StartBuffer on and names the first device address that differs.
#include "adapter/adapter.h"
#include "adapter/sequences.h"
#include "buffer/data_buffer.h"
#include "device/burn_journal.h"
#include "device/device_dialogs.h"
#include "device/device_keys.h"
#include "device/operation_runner.h"
#include "device/device_records.h"
#include "device/operation_dialog.h"
#include "device/screen_progress.h"
#include "platform/pc/console.h"
#include "screen/hex_text.h"
#include "screen/text_colours.h"

namespace {

// Matches the row of " Start compare" in CompareDialogItems; the two must change together.
constexpr uint16_t ItemRow = 6;

void StartCompare(uint16_t, const OperationRange& range, DeviceContext& context) {
  Adapter& adapter = context.adapter;
  GotoXY(16, ItemRow);
  if (!RangeAccepted(range, BufferSide::Whole)) {
    ShowRangeError();
  } else {
    SetTextColor(Yellow);
    ChipOperation operation = BeginOperation(context.journal, adapter, "verify", range);
    ScreenSteps view;
    const OperationResult verify =
        RunOperation(adapter, {OperationKind::Verify, range, context.buffer.DataBuffer}, view);
    NoteResult(operation, verify);
    JournalOperation(context.journal, adapter, operation);
    SetTextColor(Black);
    GotoXY(1, WhereY() + 2);
    SetTextColor(White);
    if (verify.ok) {
      WriteText(" Compare ok...");
    } else {
      WriteText(" Error at ");
      WriteText(WordToHex(static_cast<uint16_t>(verify.address)));
      WriteChar(BellChar);
    }
  }
  WaitForKey();
  GotoXY(2, WhereY());
  WriteText("               ");
}

}  // namespace

void CompareDialog(DeviceContext& context) {
  KeepDialogRange(context.settings,
                  RunOperationDialog({"   COMPARE   ", context.records.CompareDialogItems, 18, 4,
                                      4, StartCompare},
                                     DialogRange(context.settings), context));
}
