// Texts: strings of at most 255 one-byte characters (code page 437). A cancelled input
// field is the one-character text 27 (Esc).
#pragma once
#include <string>

using Text = std::string;
inline constexpr unsigned MaxTextLength = 255;
inline bool IsEscText(const Text& s) { return s.size() == 1 && s[0] == 27; }
