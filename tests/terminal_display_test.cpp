// How the terminal shows a cell's attribute and the BIOS cursor type.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <utility>

#include "platform/pc/cp437.h"
#include "platform/terminal/colour_map.h"
#include "platform/terminal/line_drawing.h"
#include "platform/terminal/renderer.h"

#include <curses.h>  // the COLOR_ numbers, apart from the mapping under test

TEST(TerminalColours, DepthFollowsWhatTheTerminalOffers) {
  EXPECT_EQ(ChooseColourDepth(true, 256, 65536), ColourDepth::Sixteen);
  EXPECT_EQ(ChooseColourDepth(true, 16, 256), ColourDepth::Sixteen);
  EXPECT_EQ(ChooseColourDepth(true, 16, 128), ColourDepth::Sixteen);  // pairs 0-127: enough
  EXPECT_EQ(ChooseColourDepth(true, 16, 127), ColourDepth::Eight);
  EXPECT_EQ(ChooseColourDepth(true, 8, 64), ColourDepth::Eight);
  EXPECT_EQ(ChooseColourDepth(true, 8, 16), ColourDepth::None);
  EXPECT_EQ(ChooseColourDepth(false, 256, 65536), ColourDepth::None);
}

TEST(TerminalColours, EveryAttributeGetsItsOwnPairWithThePcColours) {
  for (ColourDepth depth : {ColourDepth::Sixteen, ColourDepth::Eight}) {
    std::set<short> pairs;
    for (int attribute = 0; attribute < 256; ++attribute) {
      const int foreground = attribute & 0x0F, background = (attribute >> 4) & 7;
      const CellLook look = LookOfAttribute(static_cast<uint8_t>(attribute), depth);
      ASSERT_GE(look.pair, 0);
      ASSERT_LT(look.pair, PairsUsed(depth));
      const PairColours colours = ColoursOfPair(look.pair, depth);
      const bool bright = foreground >= 8;
      // With eight colours a bright foreground is its dark colour, drawn bold.
      const int shown = depth == ColourDepth::Sixteen ? foreground : foreground & 7;
      EXPECT_EQ(colours.foreground, CursesColour(shown)) << attribute;
      EXPECT_EQ(colours.background, CursesColour(background)) << attribute;
      EXPECT_EQ(look.bold, depth == ColourDepth::Eight && bright) << attribute;
      EXPECT_EQ(look.blink, attribute >= 0x80) << attribute;
      EXPECT_FALSE(look.reverse);
      if (attribute < 0x80) pairs.insert(look.pair);
    }
    EXPECT_EQ(static_cast<int>(pairs.size()), PairsUsed(depth));  // no two colours share a pair
  }
  // Pair 0 is the terminal's default pair: it must be light grey on black.
  EXPECT_EQ(LookOfAttribute(0x07, ColourDepth::Sixteen).pair, 0);
  EXPECT_EQ(LookOfAttribute(0x07, ColourDepth::Eight).pair, 0);
}

// The PC and curses palettes number blue and red, cyan and brown the other way round.
TEST(TerminalColours, PcColoursAreNamedByTheirCursesNumbers) {
  EXPECT_EQ(CursesColour(0), COLOR_BLACK);
  EXPECT_EQ(CursesColour(1), COLOR_BLUE);
  EXPECT_EQ(CursesColour(3), COLOR_CYAN);
  EXPECT_EQ(CursesColour(4), COLOR_RED);
  EXPECT_EQ(CursesColour(6), COLOR_YELLOW);
  EXPECT_EQ(CursesColour(7), COLOR_WHITE);
  EXPECT_EQ(CursesColour(9), COLOR_BLUE + 8);
  EXPECT_EQ(CursesColour(14), COLOR_YELLOW + 8);
}

TEST(TerminalColours, WithoutColoursBrightIsBoldAndBackgroundsReverse) {
  const CellLook title = LookOfAttribute(0x0E, ColourDepth::None);  // yellow on black
  EXPECT_TRUE(title.bold);
  EXPECT_FALSE(title.reverse);
  const CellLook work = LookOfAttribute(0x9F, ColourDepth::None);  // blinking white on blue
  EXPECT_TRUE(work.bold && work.reverse && work.blink);
  EXPECT_EQ(work.pair, 0);
}

TEST(TerminalCursor, ShapeFollowsTheBiosCursorType) {
  const std::array<std::pair<std::pair<int, int>, CursorLook>, 7> cases = {{
      {{6, 7}, CursorLook::Underline},  // the normal cursor
      {{1, 0}, CursorLook::Hidden},     // what CursorOff sets
      {{0x26, 7}, CursorLook::Hidden},  // bit 5 of the start line
      {{0, 7}, CursorLook::Block},
      {{4, 7}, CursorLook::Block},
      {{5, 7}, CursorLook::Underline},
      {{7, 7}, CursorLook::Underline},
  }};
  for (const auto& [lines, look] : cases)
    EXPECT_EQ(CursorLookOf(static_cast<uint8_t>(lines.first), static_cast<uint8_t>(lines.second)),
              look)
        << lines.first << "-" << lines.second;
}

// Outside a UTF-8 locale every frame glyph of code page 437, the shades and the arrows have
// an alternate character; the rest of the upper half falls back to '?', ASCII stays itself.
TEST(TerminalLineDrawing, FramesShadesAndArrowsHaveAnAlternateCharacter) {
  for (int code = 176; code <= 219; ++code)
    EXPECT_NE(AlternateCharacterLetter(Cp437ToUnicode(static_cast<uint8_t>(code))), 0) << code;
  for (int code : {24, 25, 26, 27})
    EXPECT_NE(AlternateCharacterLetter(Cp437ToUnicode(static_cast<uint8_t>(code))), 0) << code;
  EXPECT_EQ(AlternateCharacterLetter(Cp437ToUnicode(196)), 'q');
  EXPECT_EQ(AlternateCharacterLetter(Cp437ToUnicode(205)), 'q');  // double as single
  EXPECT_EQ(AlternateCharacterLetter(Cp437ToUnicode(201)), 'l');
  EXPECT_EQ(AlternateCharacterLetter(Cp437ToUnicode(178)), 'a');
  EXPECT_EQ(AlternateCharacterLetter(U'A'), 0);
  EXPECT_EQ(AsciiFallback(U'A'), 'A');
  EXPECT_EQ(AsciiFallback(Cp437ToUnicode(130)), '?');  // é
  EXPECT_EQ(AsciiFallback(Cp437ToUnicode(127)), '?');  // ⌂
}

// The arrows' plain stand-ins, and the terminals whose alternate arrows are not trusted:
// screen's and tmux's descriptions, whatever the outer terminal.
TEST(TerminalLineDrawing, ArrowsArePlainLettersUnderScreenAndTmux) {
  EXPECT_EQ(std::string({PlainArrow(Cp437ToUnicode(27)), PlainArrow(Cp437ToUnicode(24)),
                         PlainArrow(Cp437ToUnicode(25)), PlainArrow(Cp437ToUnicode(26))}),
            "<^v>");
  EXPECT_EQ(std::string({PlainArrow(Cp437ToUnicode(17)), PlainArrow(Cp437ToUnicode(30)),
                         PlainArrow(Cp437ToUnicode(31)), PlainArrow(Cp437ToUnicode(16))}),
            "<^v>");
  EXPECT_EQ(PlainArrow(Cp437ToUnicode(196)), 0);
  for (const char* name :
       {"screen", "screen-256color", "screen.xterm-256color", "tmux", "tmux-256color"})
    EXPECT_FALSE(AlternateArrowsReliable(name)) << name;
  for (const char* name : {"xterm", "xterm-256color", "linux", "rxvt-unicode", "vt100"})
    EXPECT_TRUE(AlternateArrowsReliable(name)) << name;
}
