#include "platform/terminal/colour_map.h"

#include <array>

namespace {

// PC colour 0-7 -> curses colour 0-7 (the bright half adds 8 on both sides).
constexpr std::array<short, 8> kCursesOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

// Pair numbers: (background x foregrounds + foreground) XOR 7, so that light grey on black,
// the terminal's default pair, is pair 0. XOR with 7 only permutes within each group of 8.
constexpr int kLightGrey = 7;

int ForegroundsOf(ColourDepth depth) { return depth == ColourDepth::Sixteen ? 16 : 8; }

}  // namespace

ColourDepth ChooseColourDepth(bool hasColours, int colours, int colourPairs) {
  if (!hasColours) return ColourDepth::None;
  if (colours >= 16 && colourPairs >= 128) return ColourDepth::Sixteen;
  if (colours >= 8 && colourPairs >= 64) return ColourDepth::Eight;
  return ColourDepth::None;
}

short CursesColour(int pcColour) {
  return static_cast<short>(kCursesOfPc[pcColour & 7] + (pcColour & 8));
}

CellLook LookOfAttribute(uint8_t attribute, ColourDepth depth) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  CellLook look;
  look.blink = (attribute & 0x80) != 0;
  switch (depth) {
    case ColourDepth::Sixteen:
      look.pair = static_cast<short>((background * 16 + foreground) ^ kLightGrey);
      break;
    case ColourDepth::Eight:
      look.pair = static_cast<short>((background * 8 + (foreground & 7)) ^ kLightGrey);
      look.bold = foreground >= 8;
      break;
    case ColourDepth::None:
      look.bold = foreground >= 8;
      look.reverse = background != 0;
      break;
  }
  return look;
}

int PairsUsed(ColourDepth depth) {
  return depth == ColourDepth::None ? 1 : ForegroundsOf(depth) * 8;
}

PairColours ColoursOfPair(short pair, ColourDepth depth) {
  if (depth == ColourDepth::None) return {CursesColour(kLightGrey), CursesColour(0)};
  const int foregrounds = ForegroundsOf(depth);
  const int combined = pair ^ kLightGrey;
  return {CursesColour(combined % foregrounds), CursesColour(combined / foregrounds)};
}
