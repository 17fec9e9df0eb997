#pragma once
#include <cstdint>

#include "buffer/data_buffer.h"

// Fills ranges of `buffer` the user types; the editor's remembered index (EditTop) goes to
// the start of each.
void FillDialog(BufferState& buffer);

// Sets DataBuffer[start..end] (end <= DataBufferTop) to `value`, writing " ... " at the cursor and
// then a turning progress mark just after it every 128 bytes (the first at the 127th).
void FillRange(BufferState& buffer, uint16_t start, uint16_t end, uint8_t value);
