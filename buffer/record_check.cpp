#include "buffer/record_check.h"

#include <vector>


namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The bytes of `digits`; false when a character is no digit or the count is odd.
bool DecodeBytes(std::string_view digits, std::vector<uint8_t>& bytes) {
  if (digits.size() % 2 != 0) return false;
  for (size_t i = 0; i < digits.size(); i += 2) {
    const int high = DigitValue(digits[i]), low = DigitValue(digits[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes.push_back(static_cast<uint8_t>(high * 16 + low));
  }
  return true;
}

// Digits go in from the right, so short values are padded with zeros and the high part of a value
// wider than `digits` is lost.
std::string Hex(uint32_t value, int digits) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string text(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) text[static_cast<size_t>(i)] = Digits[value & 15];
  return text;
}

// Data bytes at addresses first .. first + count - 1 must lie on the device.
std::string OutsideDevice(uint32_t first, int count, uint16_t deviceTop) {
  // A count of 0 is tested first, since 0 + 0 - 1 would wrap to a huge address.
  if (count == 0 || first + static_cast<uint32_t>(count) - 1 <= deviceTop) return {};
  // Names the first address that does not fit: 16 bytes at 7F8h reach 807h, so with a top of 7FFh
  // it is 0800.
  const uint32_t outside = first > deviceTop ? first : uint32_t{deviceTop} + 1;
  return "data outside the device at address " + Hex(outside, outside > 0xFFFF ? 8 : 4) +
         " (the device ends at " + Hex(deviceTop, 4) + ")";
}

}  // namespace

RecordCheck CheckHexRecord(std::string_view line, uint16_t deviceTop) {
  RecordCheck check;
  if (line.empty() || line[0] != ':') {
    check.problem = "not an Intel HEX record (no ':' at the start)";
    return check;
  }
  std::vector<uint8_t> bytes;
  if (!DecodeBytes(line.substr(1), bytes)) {
    check.problem = "a character that is not a hexadecimal digit, or an odd number of digits";
    return check;
  }
  if (bytes.size() < 5 || bytes.size() != size_t{bytes[0]} + 5) {
    check.problem = "the record's length does not match its count";
    return check;
  }
  unsigned sum = 0;
  for (uint8_t b : bytes) sum += b;
  if (sum % 256 != 0) {
    check.problem = "bad checksum";
    return check;
  }
  const int count = bytes[0];
  const uint32_t address = uint32_t{bytes[1]} << 8 | bytes[2];
  switch (bytes[3]) {
    case 0x00:
      check.problem = OutsideDevice(address, count, deviceTop);
      if (check.problem.empty()) {
        check.dataBytes = count;
        check.address = address;
        check.data.assign(bytes.begin() + 4, bytes.begin() + 4 + count);
      }
      break;
    case 0x01:  // end of file
      check.end = true;
      break;
    case 0x03:  // start addresses carry no data
    case 0x05:
      break;
    case 0x02:
    case 0x04:
      if (count != 2 || bytes[4] != 0 || bytes[5] != 0)
        check.problem = "an extended address other than 0 (the device holds only 16-bit addresses)";
      break;
    default:
      check.problem = "unknown record type " + Hex(bytes[3], 2);
      break;
  }
  return check;
}

RecordCheck CheckSRecord(std::string_view line, uint16_t deviceTop) {
  RecordCheck check;
  if (line.size() < 2 || line[0] != 'S' || line[1] < '0' || line[1] > '9') {
    check.problem = "not an S-record (no 'S' and type digit at the start)";
    return check;
  }
  const char type = line[1];
  std::vector<uint8_t> bytes;
  if (!DecodeBytes(line.substr(2), bytes)) {
    check.problem = "a character that is not a hexadecimal digit, or an odd number of digits";
    return check;
  }
  // Here the count covers address, data and checksum, all but itself: 03 00 00 FC is 3 + 1 bytes.
  if (bytes.empty() || bytes.size() != size_t{bytes[0]} + 1) {
    check.problem = "the record's length does not match its count";
    return check;
  }
  unsigned sum = 0;
  for (size_t i = 0; i + 1 < bytes.size(); ++i) sum += bytes[i];
  // The checksum is the complement of the sum of the other bytes: 03h gives FCh.
  if ((~sum & 0xFF) != bytes.back()) {
    check.problem = "bad checksum";
    return check;
  }
  int addressBytes = 0;
  switch (type) {
    case '1': addressBytes = 2; break;
    case '2': addressBytes = 3; break;
    case '3': addressBytes = 4; break;
    case '0': case '5': case '6': case '7': case '8': case '9': return check;  // no data
    default:
      check.problem = std::string("unknown record type S") + type;
      return check;
  }
  // A count of 13h in an S1 record leaves 19 - 2 - 1 = 16 data bytes; a count below 3 comes out
  // negative and is refused.
  const int count = bytes[0] - addressBytes - 1;
  if (count < 0) {
    check.problem = "the record's count is too small for its address";
    return check;
  }
  uint32_t address = 0;
  for (int i = 1; i <= addressBytes; ++i) address = address << 8 | bytes[static_cast<size_t>(i)];
  check.problem = OutsideDevice(address, count, deviceTop);
  if (check.problem.empty()) {
    check.dataBytes = count;
    check.address = address;
    const auto first = bytes.begin() + 1 + addressBytes;
    check.data.assign(first, first + count);
  }
  return check;
}
