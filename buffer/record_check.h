// Strict checks of text records, for callers that cannot show a screen: every character a
// hexadecimal digit, the length that the count gives, the checksum, data only at device
// addresses 0 to `deviceTop`, and only record types the readers take as they stand. The
// readers themselves stay lenient; these checks run over the same lines first.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct RecordCheck {
  std::string problem;        // empty when the record can be loaded as it stands
  int dataBytes = 0;          // data bytes the record stores
  uint32_t address = 0;       // where the first of them goes
  std::vector<uint8_t> data;  // the bytes themselves, dataBytes of them
  bool end = false;           // an Intel HEX end-of-file record
};

RecordCheck CheckHexRecord(std::string_view line, uint16_t deviceTop);
RecordCheck CheckSRecord(std::string_view line, uint16_t deviceTop);
