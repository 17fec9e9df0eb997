// The chip types the program programs: one row per chip, the one place a chip's size is
// written. A chip's device addresses run from 0 to its top, size - 1; the settings, the
// journal and batch mode hold a type by that top (DeviceTop, deviceTop). The first row is
// the type the program starts with; every size is a power of two (the buffer and the editor
// mask indices by the largest).
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

struct ChipType {
  std::string_view name;   // as --device takes it and the journal writes it, lower case
  std::string_view label;  // the Setup menu's Type item, 15 characters
  uint16_t size;           // bytes of program memory
  constexpr uint16_t Top() const { return static_cast<uint16_t>(size - 1); }
};

inline constexpr std::array<ChipType, 2> ChipTypes = {{
    {"z86e08", " Type   Z86E08 ", 2048},
    {"z86e04", " Type   Z86E04 ", 1024},
}};

// The type a run starts with.
inline constexpr const ChipType& DefaultChip = ChipTypes[0];

// The row named `name` (lower case, as the table spells it); null for a name not in it.
constexpr const ChipType* ChipNamed(std::string_view name) {
  for (const ChipType& chip : ChipTypes)
    if (chip.name == name) return &chip;
  return nullptr;
}

// The row whose top is `deviceTop`; a top no row has is the default type's.
constexpr const ChipType& ChipWithTop(uint16_t deviceTop) {
  for (const ChipType& chip : ChipTypes)
    if (chip.Top() == deviceTop) return chip;
  return DefaultChip;
}

// The row after ChipWithTop(deviceTop), the last row wrapping round to the first: the Setup
// menu's Type toggle.
constexpr const ChipType& NextChip(uint16_t deviceTop) {
  const ChipType* row = &ChipWithTop(deviceTop);
  return ++row == ChipTypes.data() + ChipTypes.size() ? ChipTypes[0] : *row;
}

constexpr uint16_t LargestChipSize() {
  uint16_t size = 0;
  for (const ChipType& chip : ChipTypes) size = chip.size > size ? chip.size : size;
  return size;
}
constexpr uint16_t SmallestChipSize() {
  uint16_t size = LargestChipSize();
  for (const ChipType& chip : ChipTypes) size = chip.size < size ? chip.size : size;
  return size;
}

static_assert([] {
  for (const ChipType& chip : ChipTypes)
    if (chip.size == 0 || (chip.size & (chip.size - 1)) != 0 || chip.label.size() != 15)
      return false;
  return true;
}(), "every chip size a power of two, every label 15 characters");
