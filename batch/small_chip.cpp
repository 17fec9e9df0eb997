#include "batch/small_chip.h"

#include <cstddef>

bool ReadShowsWrap(const OperationRange& range, uint16_t last, const BufferBytes& bytes) {
  if (range.deviceTop < 2 * SmallChipSize - 1) return false;
  const auto byteAt = [&](int address) {
    return bytes[static_cast<std::size_t>(range.bufferStart + address - range.start)];
  };
  bool pairs = false;
  bool written = false;
  for (int low = range.start; low < SmallChipSize && low + SmallChipSize <= last; ++low) {
    const uint8_t lower = byteAt(low);
    if (lower != byteAt(low + SmallChipSize)) return false;
    pairs = true;
    written = written || lower != 0xFF;
  }
  return pairs && written;
}
