// The checksum the dialogs and the journal show: the bytes of the image from index first to
// last summed modulo 65536; 0 when first > last; nothing past index 2047 is read.
#pragma once
#include <array>
#include <cstdint>

#include "buffer/data_buffer.h"

inline uint16_t BufferSum(const std::array<uint8_t, DataBufferSize>& bytes, unsigned first,
                          unsigned last) {
  uint16_t sum = 0;
  for (unsigned i = first; i <= last && i < DataBufferSize; ++i)
    sum = static_cast<uint16_t>(sum + bytes[i]);
  return sum;
}
