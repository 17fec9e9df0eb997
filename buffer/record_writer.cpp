/*
 * Turns a block of bytes into the text of an Intel HEX or S-record file. Both functions cut the
 * block into records of up to 16 bytes and write each field through AppendByte, which also adds it
 * to the record's sum for the checksum. An empty block gives the end record alone.
 */
#include "buffer/record_writer.h"

#include <algorithm>

namespace {

constexpr size_t BytesPerRecord = 16;

void AppendByte(std::string& text, uint8_t value, unsigned& sum) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  text += Digits[value >> 4];
  text += Digits[value & 15];
  sum += value;
}

}  // namespace

std::string IntelHexText(std::span<const uint8_t> data, uint16_t address) {
  std::string text;
  for (size_t at = 0; at < data.size(); at += BytesPerRecord) {
    const auto part = data.subspan(at, std::min(BytesPerRecord, data.size() - at));
    // Record addresses wrap at 16 bits: FFF8h + 16 gives 0008h.
    const auto where = static_cast<uint16_t>(address + at);
    unsigned sum = 0;
    text += ':';
    AppendByte(text, static_cast<uint8_t>(part.size()), sum);
    AppendByte(text, static_cast<uint8_t>(where >> 8), sum);
    AppendByte(text, static_cast<uint8_t>(where & 0xFF), sum);
    AppendByte(text, 0x00, sum);
    for (uint8_t b : part) AppendByte(text, b, sum);
    unsigned ignored = 0;
    // Brings the record's total to 0 modulo 256: a sum of 02h gives FEh.
    AppendByte(text, static_cast<uint8_t>(-sum & 0xFF), ignored);
    text += "\r\n";
  }
  return text + ":00000001FF\r\n";
}

std::string SRecordText(std::span<const uint8_t> data, uint16_t address) {
  std::string text;
  for (size_t at = 0; at < data.size(); at += BytesPerRecord) {
    const auto part = data.subspan(at, std::min(BytesPerRecord, data.size() - at));
    const auto where = static_cast<uint16_t>(address + at);
    unsigned sum = 0;
    text += "S1";
    // The count includes two address bytes and the checksum, so 16 data bytes give 13h.
    AppendByte(text, static_cast<uint8_t>(part.size() + 3), sum);
    AppendByte(text, static_cast<uint8_t>(where >> 8), sum);
    AppendByte(text, static_cast<uint8_t>(where & 0xFF), sum);
    for (uint8_t b : part) AppendByte(text, b, sum);
    unsigned ignored = 0;
    AppendByte(text, static_cast<uint8_t>(~sum & 0xFF), ignored);
    text += "\r\n";
  }
  return text + "S9030000FC\r\n";
}
