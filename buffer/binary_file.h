// The binary reader: a file's bytes, all of them or only those at odd or even offsets
// (settings.LoadMethod), stored at consecutive DataBuffer indexes from `start` up to 2047.
#pragma once
#include <cstdint>

#include "screen/text.h"

// result: 0 when the file was opened, otherwise the DOS code of the open (and nothing else
// happens). A read error stops the load with loading.LoadAbort set.
void LoadBinaryFile(const Text& name, int32_t start, uint8_t& result);
