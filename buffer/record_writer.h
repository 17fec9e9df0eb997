// Text images of a block of bytes, readable by the program's own readers: Intel HEX (data
// records of 16 bytes, then the end record) and Motorola S-records (S1 records of 16 bytes,
// then S9). Lines end in CR LF. `address` is the address of the first byte.
#pragma once
#include <cstdint>
#include <span>
#include <string>

std::string IntelHexText(std::span<const uint8_t> data, uint16_t address);
std::string SRecordText(std::span<const uint8_t> data, uint16_t address);
