#include "device/operation_dialog.h"

#include <array>

#include "adapter/adapter.h"
#include "screen/text_colours.h"
#include "buffer/buffer_sum.h"
#include "buffer/data_buffer.h"
#include "device/device_keys.h"
#include "platform/pc/console.h"
#include "platform/pc/port_io.h"
#include "screen/hex_text.h"
#include "screen/line_input.h"
#include "screen/primitives.h"

namespace {

constexpr uint16_t AddressItems = 3;
// DrawItems writes this line right after item 3, while RewriteCheckSumLine goes to this fixed row,
// so the address items must fill rows 1 to 3.
constexpr uint16_t CheckSumRow = 4;
constexpr std::string_view Rule = "===============================";
constexpr size_t LabelLength = 26;

// The address behind item 1, 2 or 3: StartDevice, EndDevice, StartBuffer.
uint16_t& AddressOfItem(OperationRange& range, uint16_t item) {
  return item == 1 ? range.start : item == 2 ? range.end : range.bufferStart;
}

void SetItemColours() {
  SetTextColor(Black);
  SetTextBackground(LightGrey);
}

void WriteItem(const MenuItem& item) {
  GotoXY(1, item.pos);
  WriteText(item.label);
}

// Label (the first 26 characters) + four digits + a blank.
void BuildAddressText(MenuItem& item, uint16_t value) {
  // Cutting back to 26 characters drops the digits of an earlier call, so rebuilding does not
  // lengthen the label: 26 + 4 + 1 = 31 characters.
  item.label = item.label.substr(0, LabelLength) + WordToHex(value) + " ";
}

void WriteCheckSumLine(uint16_t checkSum) {
  WriteText(" Check Sum                ");
  WriteText(WordToHex(checkSum));
}

void DrawBox(const OperationDialog& dialog) {
  const uint16_t bottom = dialog.boxBottom;
  PaintBlock(20, 8, 52, bottom, Black);
  DrawVideoFrame('d', 'd', 21, 8, 33, static_cast<uint8_t>(bottom - 7), White);
  ShadeBlock(21, 9, 54, bottom + 1, Black);
  ShadeBlock(20, 8, 52, bottom, LightGrey);
  GotoXY(30, 4);  // screen column 31, row 8 through the work-area window
  SetTextColor(Yellow);
  SetTextBackground(Cyan);
  WriteText(dialog.title);
  SetItemColours();
  SetWindow(22, 9, 58, bottom - 1);
}

void DrawItems(MenuRecord& items, OperationRange& range, BufferState& buffer) {
  for (uint16_t i = 1; i <= AddressItems; ++i) {
    BuildAddressText(items[i], AddressOfItem(range, i));
    WriteItem(items[i]);
    WriteLineEnd();
  }
  SumBuffer(buffer, range.start, range.end);
  WriteCheckSumLine(buffer.CheckSum);
  WriteLineEnd();
  WriteText(Rule);
  WriteLineEnd();
  for (uint16_t i = AddressItems + 1; i <= items.count; ++i) WriteItem(items[i]);
}

void EnterOnAddressItem(MenuRecord& items, uint16_t item, OperationRange& range,
                        BufferState& buffer) {
  uint16_t& value = AddressOfItem(range, item);
  EditAddress(value);
  BuildAddressText(items[item], value);
  SumBuffer(buffer, range.start, range.end);
  RewriteCheckSumLine(buffer.CheckSum);
}

}  // namespace

OperationRange RunOperationDialog(const OperationDialog& dialog, OperationRange range,
                                  DeviceContext& context) {
  const uint16_t saveBottom = dialog.boxBottom + 1;
  SaveArea area;
  SaveRegion(20, 8, 54, saveBottom, area);
  DrawBox(dialog);

  if (!context.session.AdapterPresent) {
    GotoXY(11, dialog.noAdapterRow);
    SetTextColor(Red);
    WriteText("No adapter");
    WaitForKey();
    RestoreRegion(20, 8, 54, saveBottom, area);
    return range;
  }

  MenuRecord& items = dialog.items;
  const uint16_t last = items.count;
  DrawItems(items, range, context.buffer);
  uint16_t current = dialog.openingItem;
  CursorOff();

  for (;;) {
    GotoXY(1, items[current].pos);
    SetTextColor(White);
    SetTextBackground(Blue);
    WriteText(items[current].label);

    uint8_t ch = 0;
    const uint16_t scan = GetKey(ch);
    SetItemColours();
    const bool enter = ch == EnterKey;
    if (!enter && ch != EscKey) WriteItem(items[current]);

    if (ch == EscKey) break;
    if (ch == 0) {
      if (scan == ScanLeft || scan == ScanRight) break;
      if (scan == ScanUp) current = current == 1 ? last : current - 1;
      if (scan == ScanDown) current = current == last ? 1 : current + 1;
    }
    if (enter) {
      if (current == last) break;
      if (current <= AddressItems) {
        EnterOnAddressItem(items, current, range, context.buffer);
      } else {
        dialog.action(current, range, context);
      }
      SetItemColours();
      WriteItem(items[current]);
    }
  }
  CursorOn();
  RestoreRegion(20, 8, 54, saveBottom, area);
  return range;
}

void EditAddress(uint16_t& value) {
  CursorOn();
  // A label of 31 characters leaves the cursor at column 32, and 32 - 5 = 27 is the first digit.
  // The four blanks move it to 31, and 31 - 4 is 27 again.
  GotoXY(WhereX() - 5, WhereY());
  SetTextColor(Yellow);
  SetTextBackground(LightGrey);
  WriteText("    ");
  GotoXY(WhereX() - 4, WhereY());
  Text entry;
  InputLine(entry, 4);
  // The range rule is not applied here: start may stand above end until an action checks the
  // range.
  if (!entry.empty() && !IsEscText(entry)) value = HexToWord(entry);
  CursorOff();
}

void SumBuffer(BufferState& buffer, uint16_t first, uint16_t last) {
  buffer.CheckSum = BufferSum(buffer.DataBuffer, first, last);
}

void RewriteCheckSumLine(uint16_t checkSum) {
  GotoXY(1, CheckSumRow);
  SetTextColor(Black);
  WriteCheckSumLine(checkSum);
  WriteLineEnd();
}

void ShowRangeError() {
  SetTextColor(Red);
  WriteText(" Range error ");
  WriteChar(BellChar);
  WriteChar(BellChar);
}

bool ProgrammingRefusedOnThisPort(const Adapter& adapter) {
  if (!PortWritesQueued(adapter.state.PortBase)) return false;
  SetTextColor(Red);
  WriteText(" USB port: refused ");
  WriteChar(BellChar);
  WriteChar(BellChar);
  return true;
}
