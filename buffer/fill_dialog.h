#pragma once
#include <cstdint>

void FillDialog();

// Sets DataBuffer[start..end] (end <= DataBufferTop) to `value`, writing " ... " at the cursor and
// then a turning progress mark just after it every 128 bytes (the first at the 127th).
void FillRange(uint16_t start, uint16_t end, uint8_t value);
