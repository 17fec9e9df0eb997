// Code page 437, the PC's character set, as Unicode: the one table the display backends and
// the screen snapshots share.
#pragma once
#include <cstdint>
#include <string>

// The glyph of `code`. Code 0 (nothing written) is shown as a blank; 32-126 are ASCII.
char32_t Cp437ToUnicode(uint8_t code);

// Appends the glyph of `code` to `text` in UTF-8.
void AppendCp437Utf8(std::string& text, uint8_t code);
