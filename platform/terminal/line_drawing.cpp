/*
 * Maps glyphs to single characters through one constant table and a few range and prefix tests,
 * keeping no state. The plain-arrow choice is derived from the table's letters, so table edits
 * affect it too. The renderer tries a plain arrow first where arrows are unreliable, then the
 * letter, then ASCII.
 */
#include "platform/terminal/line_drawing.h"

#include <array>

namespace {

struct Letter {
  char32_t glyph;
  char letter;
};

// Box drawing by shape: the corner, tee or line whatever its strokes' weight.
constexpr std::array kLetters = {
    Letter{U'│', 'x'}, Letter{U'║', 'x'}, Letter{U'─', 'q'}, Letter{U'═', 'q'},
    Letter{U'┌', 'l'}, Letter{U'╔', 'l'}, Letter{U'╒', 'l'}, Letter{U'╓', 'l'},
    Letter{U'┐', 'k'}, Letter{U'╗', 'k'}, Letter{U'╕', 'k'}, Letter{U'╖', 'k'},
    Letter{U'└', 'm'}, Letter{U'╚', 'm'}, Letter{U'╘', 'm'}, Letter{U'╙', 'm'},
    Letter{U'┘', 'j'}, Letter{U'╝', 'j'}, Letter{U'╛', 'j'}, Letter{U'╜', 'j'},
    Letter{U'├', 't'}, Letter{U'╠', 't'}, Letter{U'╞', 't'}, Letter{U'╟', 't'},
    Letter{U'┤', 'u'}, Letter{U'╣', 'u'}, Letter{U'╡', 'u'}, Letter{U'╢', 'u'},
    Letter{U'┬', 'w'}, Letter{U'╦', 'w'}, Letter{U'╤', 'w'}, Letter{U'╥', 'w'},
    Letter{U'┴', 'v'}, Letter{U'╩', 'v'}, Letter{U'╧', 'v'}, Letter{U'╨', 'v'},
    Letter{U'┼', 'n'}, Letter{U'╬', 'n'}, Letter{U'╪', 'n'}, Letter{U'╫', 'n'},
    Letter{U'░', 'h'}, Letter{U'▒', 'a'}, Letter{U'▓', 'a'}, Letter{U'█', '0'},
    Letter{U'↑', '-'}, Letter{U'↓', '.'}, Letter{U'→', '+'}, Letter{U'←', ','},
    Letter{U'▲', '-'}, Letter{U'▼', '.'}, Letter{U'►', '+'}, Letter{U'◄', ','},
    Letter{U'■', '~'}, Letter{U'∙', '~'}, Letter{U'·', '~'}, Letter{U'°', 'f'},
    Letter{U'±', 'g'}, Letter{U'≤', 'y'}, Letter{U'≥', 'z'}, Letter{U'π', '{'},
    Letter{U'£', '}'}, Letter{U'♦', '`'},
};

}  // namespace

char AlternateCharacterLetter(char32_t glyph) {
  for (const Letter& entry : kLetters)
    if (entry.glyph == glyph) return entry.letter;
  // The null value, distinct from the digit '0' that draws the full block.
  return 0;
}

char AsciiFallback(char32_t glyph) {
  // Control codes and DEL also become '?'; 0x7E stays '~'.
  return glyph >= 0x20 && glyph < 0x7F ? static_cast<char>(glyph) : '?';
}

char PlainArrow(char32_t glyph) {
  // Switching on the letter covers both arrow styles: U+2191 and U+25B2 both map to '-', hence
  // '^'.
  switch (AlternateCharacterLetter(glyph)) {
    case ',': return '<';
    case '+': return '>';
    case '-': return '^';
    case '.': return 'v';
    default: return 0;
  }
}

bool AlternateArrowsReliable(std::string_view terminalName) {
  // Prefixes also catch variants such as "screen-256color"; an empty name counts as reliable.
  return !terminalName.starts_with("screen") && !terminalName.starts_with("tmux");
}
