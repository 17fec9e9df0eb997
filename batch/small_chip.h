// A Z86E04 (1024 bytes) in the socket under the Z86E08 device type: its address counter
// wraps at 0400, so device address 0400 + k reads cell k and the upper kilobyte read back
// is a copy of the lower one. Programming finds the wrap by the cells it has just written;
// a read or a blank check can see it only in the bytes it reads.
#pragma once
#include <cstdint>

#include "adapter/sequences.h"
#include "device/operation_range.h"

// Whether the bytes read from device addresses range.start..last (the byte of START at
// buffer index range.bufferStart) show the wrap: the range holds both A and A + 0400 for
// some A, every such pair reads the same, and at least one of those bytes is not FFh (a
// blank chip of either size reads FFh everywhere, so it tells nothing). Always false under
// the 1024-byte type.
bool ReadShowsWrap(const OperationRange& range, uint16_t last, const BufferBytes& bytes);
