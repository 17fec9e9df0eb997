// The numbers of the PC text palette that the device menu's boxes and dialogs write in.
#pragma once

inline constexpr int Black = 0, Blue = 1, Cyan = 3, Red = 4, LightGrey = 7, Yellow = 14,
                     White = 15;
