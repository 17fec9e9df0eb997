// Texts: strings of at most 255 one-byte characters (code page 437). A cancelled input
// field is the one-character text 27 (Esc).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

using Text = std::string;
inline constexpr unsigned MaxTextLength = 255;
inline bool IsEscText(const Text& s) { return s.size() == 1 && s[0] == 27; }

// A line of exactly `Width` characters made at compile time: the text padded with blanks, as
// menu help lines are, so that a shorter line covers all of a longer one. A text longer than
// the line does not compile.
template <std::size_t Width>
struct PaddedLine {
  char text[Width] = {};
  consteval PaddedLine(const char* literal) {  // converts from a literal, as a text does
    const std::string_view s(literal);
    if (s.size() > Width) throw "the text is longer than the line";
    for (std::size_t i = 0; i < Width; ++i) text[i] = i < s.size() ? s[i] : ' ';
  }
  constexpr operator std::string_view() const { return {text, Width}; }
};
