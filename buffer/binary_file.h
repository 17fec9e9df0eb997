// The binary reader: a file's bytes, all of them or only those at odd or even offsets
// (target.loadMethod), stored at consecutive DataBuffer indexes from `start` up to the
// buffer's end.
#pragma once
#include <cstdint>

#include "buffer/load_state.h"
#include "screen/text.h"

// result: 0 when the file was opened, otherwise the DOS code of the open (and nothing else
// happens). A read error stops the load with LoadAbort set.
void LoadBinaryFile(const LoadTarget& target, const Text& name, int32_t start, uint8_t& result);
