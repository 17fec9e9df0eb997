// Where the chip sequences' progress goes. The sequences only say "one more cell"; the full
// screen draws it as character 178 at the cursor, batch mode as a bar on standard error.
#pragma once

// Called for each progress cell a sequence draws, filler cells included. Null: the full
// screen's cell at the cursor.
using ProgressCellSink = void (*)();
void SetProgressCellSink(ProgressCellSink sink);
