// Read device: copies device addresses StartDevice..EndDevice into DataBuffer from index
// StartBuffer on, then shows the new checksum. A range whose buffer side would pass index
// 2047 is read up to that index and no further.
#include <algorithm>

#include "adapter/sequences.h"
#include "state/settings.h"
#include "buffer/data_buffer.h"
#include "device/burn_journal.h"
#include "device/device_dialogs.h"
#include "device/device_keys.h"
#include "device/device_records.h"
#include "device/operation_dialog.h"
#include "device/text_colours.h"
#include "platform/console.h"

namespace {

constexpr uint16_t ItemRow = 6;

// The last device address whose byte still lands in the buffer (the range rule has made sure
// that StartBuffer <= 2047). Cutting the end here reads exactly the bytes the sequence would
// read before it stops at index 2047, and keeps the address inside the sequence's 16-bit range.
int16_t LastAddressRead() {
  const unsigned fits = settings.StartDevice + (DataBufferSize - 1u - settings.StartBuffer);
  return static_cast<int16_t>(std::min<unsigned>(settings.EndDevice, fits));
}

void StartReading(uint16_t) {
  GotoXY(16, ItemRow);
  uint16_t cleanUpRow = ItemRow;
  if (!RangeAccepted(BufferSide::Cut)) {
    ShowRangeError();
  } else {
    SetTextColor(Yellow);
    ChipOperation operation = BeginOperation("read");
    operation.file.clear();
    operation.inputFile = false;
    ReadRange(static_cast<int16_t>(settings.StartDevice), LastAddressRead(),
              static_cast<int16_t>(settings.StartBuffer));
    operation.ok = true;
    JournalOperation(operation);
    WriteLineEnd();
    cleanUpRow = static_cast<uint16_t>(WhereY() + 2);
    SumBuffer(settings.StartDevice, settings.EndDevice);
    SetTextColor(White);
    GotoXY(1, cleanUpRow);
    WriteText(" Read Ok...");
    WriteChar(BellChar);
    RewriteCheckSumLine();
  }
  WaitForKey();
  GotoXY(1, cleanUpRow);
  WriteText("           ");
}

}  // namespace

void ReadDialog() {
  RunOperationDialog({" READ DEVICE ", deviceRecords.ReadDialogItems, 18, 4, 4, StartReading});
}
