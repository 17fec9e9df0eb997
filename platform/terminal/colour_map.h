// The one mapping from a PC text attribute byte to what a curses terminal can show.
// PC colours (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey,
// 8-15 their bright forms) are not curses colour numbers (0 black, 1 red, 2 green, 3 yellow,
// 4 blue, 5 magenta, 6 cyan, 7 white, 8-15 bright): every lookup goes through here.
#pragma once
#include <cstdint>

// How many colours the terminal offers the renderer.
enum class ColourDepth {
  Sixteen,  // 16 foregrounds x 8 backgrounds, one colour pair each (128 pairs)
  Eight,    // 8 x 8 pairs; a bright foreground is its dark colour drawn bold
  None,     // no colours: bright as bold, any non-black background as reverse video
};

// Sixteen where COLORS >= 16 and COLOR_PAIRS >= 128 (pairs 0-127), else Eight where there
// are at least 8 colours and 64 pairs, else None.
ColourDepth ChooseColourDepth(bool hasColours, int colours, int colourPairs);

// What a cell with a given attribute is drawn with. Pair 0 is light grey on black (the
// terminal's default pair, set so by the renderer); pairs run 0 .. PairsUsed(depth) - 1.
struct CellLook {
  short pair = 0;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};
CellLook LookOfAttribute(uint8_t attribute, ColourDepth depth);

// Curses colour numbers of one pair, for setting the pairs up.
struct PairColours {
  short foreground;
  short background;
};
int PairsUsed(ColourDepth depth);
PairColours ColoursOfPair(short pair, ColourDepth depth);

// Curses colour number of PC colour 0-15.
short CursesColour(int pcColour);
