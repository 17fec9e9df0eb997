// Hexadecimal text: every number the user types or sees is hexadecimal, upper-case digits.
#pragma once
#include <cstdint>

#include "screen/text.h"

void UpperCaseText(Text& s);
uint16_t HexToWord(const Text& s);     // skips non-digits; modulo 65536
void HexToLong(const Text& s, int32_t& v);
Text ByteToHex(uint8_t b);             // 2 characters
Text WordToHex(uint16_t w);            // 4 characters
