// The memory image of the chip: as many bytes as the largest chip type holds (index 0 to
// DataBufferTop). It starts erased, every byte FFh as on a blank chip, so that programming
// bytes no file reached leaves them blank. Nothing ever clears it again; loads, fills, edits
// and device reads change only the bytes they reach.
#pragma once
#include <array>
#include <cstdint>

#include "state/chip_types.h"

inline constexpr int DataBufferSize = LargestChipSize();
// The last index, also the mask that brings any index into the buffer (its size is a power
// of two).
inline constexpr uint16_t DataBufferTop = DataBufferSize - 1;
inline constexpr uint8_t ErasedByte = 0xFF;

constexpr std::array<uint8_t, DataBufferSize> ErasedData() {
  std::array<uint8_t, DataBufferSize> data{};
  data.fill(ErasedByte);
  return data;
}

struct BufferState {
  std::array<uint8_t, DataBufferSize> DataBuffer = ErasedData();
  uint16_t EditTop = 0;   // the hex editor's remembered buffer index
  uint16_t CheckSum = 0;  // sum of DataBuffer over the device range, modulo 65536
  bool operator==(const BufferState&) const = default;
};
// Held in the program's state (app/program_state.h), which Program::Reset resets whole;
// whatever works on it is handed it.
