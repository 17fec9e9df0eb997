// Read device: copies device addresses StartDevice..EndDevice into DataBuffer from index
// StartBuffer on, then shows the new checksum. A range whose buffer side would pass index
// 2047 is read up to that index and no further.
#include "adapter/adapter.h"
#include "adapter/sequences.h"
#include "screen/text_colours.h"
#include "buffer/data_buffer.h"
#include "device/burn_journal.h"
#include "device/device_dialogs.h"
#include "device/device_keys.h"
#include "device/device_records.h"
#include "device/operation_dialog.h"
#include "device/operation_runner.h"
#include "device/screen_progress.h"
#include "platform/pc/console.h"

namespace {

constexpr uint16_t ItemRow = 6;

void StartReading(uint16_t, const OperationRange& range, DeviceContext& context) {
  BufferState& buffer = context.buffer;
  Adapter& adapter = context.adapter;
  GotoXY(16, ItemRow);
  uint16_t cleanUpRow = ItemRow;
  if (!RangeAccepted(range, BufferSide::Cut)) {
    ShowRangeError();
  } else {
    SetTextColor(Yellow);
    ChipOperation operation = BeginOperation(context.journal, adapter, "read", range);
    operation.file.clear();
    operation.inputFile = false;
    ScreenSteps view;
    NoteResult(operation,
               RunOperation(adapter, {OperationKind::Read, range, buffer.DataBuffer}, view));
    JournalOperation(context.journal, adapter, operation);
    WriteLineEnd();
    cleanUpRow = static_cast<uint16_t>(WhereY() + 2);
    SumBuffer(buffer, range.start, range.end);
    SetTextColor(White);
    GotoXY(1, cleanUpRow);
    WriteText(" Read Ok...");
    WriteChar(BellChar);
    RewriteCheckSumLine(buffer.CheckSum);
  }
  WaitForKey();
  GotoXY(1, cleanUpRow);
  WriteText("           ");
}

}  // namespace

void ReadDialog(DeviceContext& context) {
  KeepDialogRange(context.settings,
                  RunOperationDialog({" READ DEVICE ", context.records.ReadDialogItems, 18, 4, 4,
                                      StartReading},
                                     DialogRange(context.settings), context));
}
