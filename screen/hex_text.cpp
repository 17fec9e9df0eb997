// Conversions between hexadecimal text and numbers; upper-case digits out, either case in.
#include <cstdint>

#include "screen/hex_text.h"

namespace {

char UpperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }

// The value of a hexadecimal digit of either case, or -1 for any other character.
int DigitValue(char c) {
  const char u = UpperCase(c);
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

char NibbleDigit(unsigned n) { return static_cast<char>(n < 10 ? 48 + n : 55 + n); }

}  // namespace

void UpperCaseText(Text& s) {
  for (char& c : s) c = UpperCase(c);
}

uint16_t HexToWord(const Text& s) {
  uint16_t v = 0;
  for (char c : s) {
    const int digit = DigitValue(c);
    if (digit >= 0) v = static_cast<uint16_t>(v * 16 + digit);
  }
  return v;
}

// Characters that are not hexadecimal digits are skipped, as HexToWord does, so a field
// holding a stray blank still gives the value of its digits.
void HexToLong(const Text& s, int32_t& v) {
  uint32_t value = 0;
  for (char c : s) {
    const int digit = DigitValue(c);
    if (digit >= 0) value = value * 16 + static_cast<uint32_t>(digit);
  }
  v = static_cast<int32_t>(value);
}

Text ByteToHex(uint8_t b) {
  return Text{NibbleDigit(b >> 4), NibbleDigit(b & 0x0F)};
}

Text WordToHex(uint16_t w) {
  return ByteToHex(static_cast<uint8_t>(w >> 8)) + ByteToHex(static_cast<uint8_t>(w & 0xFF));
}
