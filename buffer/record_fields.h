// The fields of a text record, taken from the front of the line's remaining characters and
// converted as hexadecimal text: other characters are skipped and a field cut short by the
// line's end gives the value of what is left (0 when nothing is).
#pragma once
#include <cstdint>
#include <string_view>

#include "screen/hex_text.h"
#include "screen/text.h"

class RecordFields {
 public:
  RecordFields(std::string_view line, std::size_t start)
      : rest_(line.substr(start < line.size() ? start : line.size())) {}

  // The next `width` characters (fewer at the end of the line).
  Text Take(std::size_t width) {
    const std::string_view field = rest_.substr(0, width);
    rest_.remove_prefix(field.size());
    return Text(field);
  }
  uint8_t Byte() { return static_cast<uint8_t>(HexToWord(Take(2))); }
  uint16_t Word() { return HexToWord(Take(4)); }
  // A 24- or 32-bit address of `width` digits, as an unsigned value.
  uint32_t Long(std::size_t width) {
    int32_t value = 0;
    HexToLong(Take(width), value);
    return static_cast<uint32_t>(value);
  }

 private:
  std::string_view rest_;
};
