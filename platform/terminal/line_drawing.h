// Glyphs drawn through the terminal's alternate character set where the locale cannot encode
// them (a locale that is not UTF-8): each is named by its letter in the terminal
// description's `acsc` table, as curses' ACS_ characters are.
#pragma once
#include <string_view>

// The `acsc` letter that draws `glyph` (a Unicode code point), nearest in shape: double and
// mixed frame lines as single ones, the dark shade as the checker board. 0 if none does.
char AlternateCharacterLetter(char32_t glyph);

// What to send for `glyph` in such a locale when no alternate character draws it: ASCII as
// itself, anything else as '?'.
char AsciiFallback(char32_t glyph);

// The plain letter that stands for a glyph drawn as an alternate arrow ('<', '>', '^', 'v',
// as curses draws them where the description has none), 0 for other glyphs.
char PlainArrow(char32_t glyph);

// Whether the alternate character set's arrows can be trusted on the terminal described by
// `terminalName`. Not under screen and tmux: their descriptions list arrows, but what they
// send on is drawn by the outer terminal, which may have none (xterm shows ",-.+").
bool AlternateArrowsReliable(std::string_view terminalName);
