// The menu bar's table and the two title lines above it.
#pragma once
#include <string_view>

#include "screen/menus.h"

// Rows 1 and 2 of the screen, yellow on black.
inline constexpr std::string_view TitleLine1 =
    "                      Z8 Programmer with adapter ROLT PLUS";
inline constexpr std::string_view TitleLine2 =
    "                          Quillfeather Devices Ver 2.0";

inline constexpr int MainMenuCount = 5;  // Program, File, Edit, Setup, Quit
extern const BarRecord MainMenuItems;    // pos = screen column of the label on the bar row
extern const MenuHelp MainMenuHelp;      // each line 76 characters
