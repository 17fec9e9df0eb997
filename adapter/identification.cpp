// Reading the adapter's identification: eight hexadecimal digits, one per latch-2 index,
// each taken from the low half of a data byte while the identification select is on.
#include "adapter/identification.h"

#include <array>
#include <string>

#include "adapter/adapter.h"
#include "adapter/latches.h"
#include "adapter/lines.h"

namespace {
constexpr uint8_t L1IdRead = 0x01;     // cleared for the identification, never set again
constexpr uint8_t L2DigitIndex = 0xE0; // bits 7-5: index of the digit on the status lines
constexpr uint8_t L3IdSelect = 0x60;   // bits 6 and 5: 0 while the digits are read

void WriteShadow(Adapter& adapter, uint8_t latch) {
  WriteLatch(adapter, latch, adapter.state.LatchImage[latch]);
}
void ClearIdSelect(Adapter& adapter) {
  adapter.state.LatchImage[3] = static_cast<uint8_t>(adapter.state.LatchImage[3] & ~L3IdSelect);
  WriteShadow(adapter, 3);
}
char HexDigit(uint8_t d) { return static_cast<char>(d <= 9 ? d + 0x30 : d + 0x37); }
}  // namespace

bool ReadAdapterId(Adapter& adapter) {
  std::string text;
  return ReadAdapterId(adapter, text);
}

bool ReadAdapterId(Adapter& adapter, std::string& read) {
  SetVccLevel(adapter, 5);
  SetSocketPower(adapter, false);
  ClearIdSelect(adapter);
  adapter.state.LatchImage[1] = static_cast<uint8_t>(adapter.state.LatchImage[1] & ~L1IdRead);
  WriteShadow(adapter, 1);
  ReadPathOn(adapter);
  DataDriveOff(adapter);
  std::array<char, 8> text{};
  for (uint8_t n = 0; n < text.size(); ++n) {
    adapter.state.LatchImage[2] =
        static_cast<uint8_t>((adapter.state.LatchImage[2] & ~L2DigitIndex) | (n << 5));
    WriteShadow(adapter, 2);
    ClearIdSelect(adapter);
    text[n] = HexDigit(ReadDataByte(adapter) & 0x0F);
  }
  adapter.state.LatchImage[3] = static_cast<uint8_t>(adapter.state.LatchImage[3] | L3IdSelect);
  WriteShadow(adapter, 3);
  ReadPathOff(adapter);
  read.assign(text.data(), text.size());
  return read == ExpectedAdapterId;
}
