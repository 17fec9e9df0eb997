// The two keyboard readers of the dialogs: a text field and a one-key answer.
#pragma once
#include <bitset>
#include <cstdint>

#include "screen/text.h"

using ByteSet = std::bitset<256>;

void InputLine(Text& s, uint8_t maxLen);
void AskKey(uint8_t& answer, const ByteSet& allowed, uint8_t x, uint8_t y);
