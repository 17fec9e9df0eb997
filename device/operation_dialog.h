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
#include "device/operation_range.h"
#include "device/operation_runner.h"
#include "screen/menus.h"

struct OperationDialog {
  std::string_view title;  // yellow on cyan on the top frame line, from screen column 31
  MenuRecord& items;       // items 1-3 the address items; the last item is the exit item
  uint16_t boxBottom;      // screen row of the frame's bottom line: 18, Program 21
  uint16_t openingItem;    // current item on opening
  uint16_t noAdapterRow;   // text-window row of "No adapter" (column 11)
  // Enter on an action item: the action runs the range rule itself (where its message goes
  // differs) and ends by waiting for a key.
  void (*action)(OperationContext& context, uint16_t item);
  OperationContext& context;  // the adapter and the journal of the actions
};

// Draws the dialog, runs its key loop until Esc, Left, Right or Enter on the exit item, and
// restores the screen it covered. Without an adapter only "No adapter" is shown until a key.
void RunOperationDialog(const OperationDialog& dialog);

// Retypes the four digits standing just left of the cursor (behind the highlighted address
// item) as a field of four; value is kept on Esc or an empty entry.
void EditAddress(uint16_t& value);

// CheckSum := sum of DataBuffer[first..last] modulo 65536; 0 when first > last. The indices
// are device addresses; nothing past index 2047 is read.
void SumBuffer(uint16_t first, uint16_t last);

// The checksum line anew after CheckSum changed: " Check Sum                " + the four
// digits of CheckSum (30 characters) in black at column 1 of row 4, then a line break.
void RewriteCheckSumLine();

// " Range error " in red at the cursor, then two bells.
void ShowRangeError();
// Programming through a port that queues its writes (a USB adapter) is refused: no pulse
// width at the pins is known. Says so where the cursor stands, as the range error does.
bool ProgrammingRefusedOnThisPort(const Adapter& adapter);
