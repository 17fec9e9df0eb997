// The sixteen colours of the PC text palette, by their numbers: what SetTextColor takes
// (0-15), and SetTextBackground, PaintBlock and ShadeBlock (of which only 0-7 show: a
// background has three bits).
#pragma once

inline constexpr int Black = 0, Blue = 1, Green = 2, Cyan = 3, Red = 4, Magenta = 5, Brown = 6,
                     LightGrey = 7, DarkGrey = 8, LightBlue = 9, LightGreen = 10, LightCyan = 11,
                     LightRed = 12, LightMagenta = 13, Yellow = 14, White = 15;
