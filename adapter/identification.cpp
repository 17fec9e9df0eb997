// Reading the adapter's identification: eight hexadecimal digits, one per latch-2 index,
// each taken from the low half of a data byte while the identification select is on.
#include "adapter/identification.h"

#include <array>
#include <string>

#include "adapter/latches.h"
#include "adapter/lines.h"

namespace {
constexpr uint8_t L1IdRead = 0x01;     // cleared for the identification, never set again
constexpr uint8_t L2DigitIndex = 0xE0; // bits 7-5: index of the digit on the status lines
constexpr uint8_t L3IdSelect = 0x60;   // bits 6 and 5: 0 while the digits are read

void WriteShadow(uint8_t latch) { WriteLatch(latch, adapter.LatchImage[latch]); }
void ClearIdSelect() {
  adapter.LatchImage[3] = static_cast<uint8_t>(adapter.LatchImage[3] & ~L3IdSelect);
  WriteShadow(3);
}
char HexDigit(uint8_t d) { return static_cast<char>(d <= 9 ? d + 0x30 : d + 0x37); }
}  // namespace

bool ReadAdapterId() {
  std::string text;
  return ReadAdapterId(text);
}

bool ReadAdapterId(std::string& read) {
  SetVccLevel(5);
  SetSocketPower(false);
  ClearIdSelect();
  adapter.LatchImage[1] = static_cast<uint8_t>(adapter.LatchImage[1] & ~L1IdRead);
  WriteShadow(1);
  ReadPathOn();
  DataDriveOff();
  std::array<char, 8> text{};
  for (uint8_t n = 0; n < text.size(); ++n) {
    adapter.LatchImage[2] =
        static_cast<uint8_t>((adapter.LatchImage[2] & ~L2DigitIndex) | (n << 5));
    WriteShadow(2);
    ClearIdSelect();
    text[n] = HexDigit(ReadDataByte() & 0x0F);
  }
  adapter.LatchImage[3] = static_cast<uint8_t>(adapter.LatchImage[3] | L3IdSelect);
  WriteShadow(3);
  ReadPathOff();
  read.assign(text.data(), text.size());
  return read == ExpectedAdapterId;
}
