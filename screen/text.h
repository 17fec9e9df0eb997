// Texts: strings of at most 255 one-byte characters (code page 437). A cancelled input
// field is the one-character text 27 (Esc).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

using Text = std::string;
inline constexpr unsigned MaxTextLength = 255;
inline bool IsEscText(const Text& s) { return s.size() == 1 && s[0] == 27; }

// `s` padded with blanks to `width` characters (a longer text is kept whole), as menu help
// lines are, so that a shorter line covers all of a longer one.
inline Text PaddedText(std::string_view s, std::size_t width) {
  Text padded(s);
  if (padded.size() < width) padded.append(width - padded.size(), ' ');
  return padded;
}
