// The memory image of the chip: 2048 bytes, index 0 to 2047. Nothing ever clears it; loads,
// fills, edits and device reads change only the bytes they reach.
#pragma once
#include <array>
#include <cstdint>

inline constexpr int DataBufferSize = 2048;

struct BufferState {
  std::array<uint8_t, DataBufferSize> DataBuffer{};  // all 00h before the first write
  uint16_t EditTop = 0;   // the hex editor's remembered buffer index
  uint16_t CheckSum = 0;  // sum of DataBuffer over the device range, modulo 65536
};
inline BufferState buffer;
