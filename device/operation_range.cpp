#include "device/operation_range.h"

#include <algorithm>

#include "buffer/data_buffer.h"

OperationRange DialogRange(const Settings& settings) {
  return {settings.StartDevice, settings.EndDevice, settings.StartBuffer, settings.DeviceTop};
}

void KeepDialogRange(Settings& settings, const OperationRange& range) {
  settings.StartDevice = range.start;
  settings.EndDevice = range.end;
  settings.StartBuffer = range.bufferStart;
}

ChipRange SequenceRange(const OperationRange& range, uint16_t end) {
  return {static_cast<int16_t>(range.start), static_cast<int16_t>(end),
          static_cast<int16_t>(range.bufferStart), range.deviceTop};
}

bool RangeAccepted(const OperationRange& range, BufferSide side) {
  const unsigned start = range.start, end = range.end;
  const unsigned bufferStart = range.bufferStart;
  constexpr unsigned BufferTop = DataBufferSize - 1;
  if (start > end || end > range.deviceTop) return false;
  // Addresses 0000-03FF from index 1024 end at 1024 + 1023 = 2047 and pass; from index 1025 they
  // are refused.
  if (side == BufferSide::Whole) return bufferStart + (end - start) <= BufferTop;
  return bufferStart <= BufferTop;
}

uint16_t LastAddressRead(const OperationRange& range) {
  // Start 0100 at index 0700 leaves room for 255 more bytes, so 01FF is the last address that
  // fits. An index above 2047 would wrap this unsigned subtraction.
  const unsigned fits = range.start + (DataBufferSize - 1u - range.bufferStart);
  return static_cast<uint16_t>(std::min<unsigned>(range.end, fits));
}
