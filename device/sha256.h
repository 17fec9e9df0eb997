// SHA-256 (FIPS 180-4) of a file, as 64 lower-case hexadecimal digits, so the journal can
// tell exactly which image went into a chip.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

std::string Sha256Hex(std::span<const uint8_t> data);
// Empty when the file cannot be read.
std::string FileSha256(std::string_view name);
