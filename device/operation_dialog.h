// The frame that the Compare, Read and Program dialogs share: the double-framed box with its
// title, the address items (StartDevice, EndDevice, StartBuffer as four hexadecimal digits),
// the checksum line, the rule, the key loop and the in-place address entry; the range rule
// they apply is in operation_range.h.
// Positions inside a dialog are positions of its text window (screen columns 22-58, rows 9
// to the row above the box's bottom line).
#pragma once
#include <cstdint>
#include <string_view>

#include "adapter/adapter.h"
#include "adapter/sequences.h"
#include "device/device_context.h"
#include "device/operation_range.h"
#include "screen/menus.h"

struct OperationDialog {
  std::string_view title;  // yellow on cyan on the top frame line, from screen column 31
  MenuRecord& items;       // items 1-3 the address items; the last item is the exit item
  uint16_t boxBottom;      // screen row of the frame's bottom line: 18, Program 21
  uint16_t openingItem;    // current item on opening
  uint16_t noAdapterRow;   // text-window row of "No adapter" (column 11)
  // Enter on an action item, over the range as typed so far: the action runs the range rule
  // itself (where its message goes differs) and ends by waiting for a key.
  void (*action)(uint16_t item, const OperationRange& range, DeviceContext& context);
};

// Draws the dialog over `range` (the addresses it opens with and the device type), runs its
// key loop until Esc, Left, Right or Enter on the exit item, and restores the screen it
// covered; gives the range as the user left it. Without an adapter only "No adapter" is
// shown until a key, and the range comes back as it was.
OperationRange RunOperationDialog(const OperationDialog& dialog, OperationRange range,
                                  DeviceContext& context);

// Retypes the four digits standing just left of the cursor (behind the highlighted address
// item) as a field of four; value is kept on Esc or an empty entry.
void EditAddress(uint16_t& value);

// CheckSum := sum of DataBuffer[first..last] modulo 65536; 0 when first > last. The indices
// are device addresses; nothing past the buffer's end is read.
void SumBuffer(BufferState& buffer, uint16_t first, uint16_t last);

// The checksum line anew after CheckSum changed: " Check Sum                " + the four
// digits of `checkSum` (30 characters) in black at column 1 of row 4, then a line break.
void RewriteCheckSumLine(uint16_t checkSum);

// " Range error " in red at the cursor, then two bells.
void ShowRangeError();
// Programming through a port that queues its writes (a USB adapter) is refused: no pulse
// width at the pins is known. Says so where the cursor stands, as the range error does.
bool ProgrammingRefusedOnThisPort(const Adapter& adapter);
