// SHA-256 (FIPS 180-4) of an image's bytes, as 64 lower-case hexadecimal digits, so the
// journal can tell exactly which image went into a chip.
#pragma once
#include <cstdint>
#include <span>
#include <string>

std::string Sha256Hex(std::span<const uint8_t> data);
