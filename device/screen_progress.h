// The full screen's side of the chip sequences: its progress cells are character 178 at the
// cursor in the current colours, so each dialog places and colours them before a sequence.
#pragma once
#include <cstdint>

#include "adapter/progress_view.h"
#include "adapter/sequences.h"

// One cell at the cursor.
void ScreenCell();
// The sink that draws each cell with ScreenCell.
ProgressSink& ScreenProgress();

// Programming of `range` from `bytes` as the Program dialog shows it: its 16 cells from
// column 15 of the cursor's row in yellow on light grey, the cursor hidden before the first
// port write and left so. The result is ProgramRange's.
SequenceResult ProgramOnScreen(Adapter& adapter, const ChipRange& range, const BufferBytes& bytes);
