// The File pull-down: Load, Save, Fill, Shell and Exit, under the bar's File label.
#pragma once
#include "screen/menus.h"

// The menu record: its header holds the remembered item ('1' at start), which
// PullDownMenu rewrites on every key, so the menu reopens on the item last used.
struct FileMenuState {
  MenuRecord FileMenuItems = {{
      {5, "1"},
      {2, "   Load   "},
      {3, "   Save   "},
      {4, "   Fill   "},
      {5, "   Shell  "},
      {6, "   Exit   "},
      {0, ""},
  }};
};
inline FileMenuState fileMenu;

// Help lines 1..5, each padded to 34 characters so a shorter one covers a longer one.
extern const MenuHelp FileMenuHelp;

// The pull-down itself; `move` is how it was left (the main loop's BarMove).
void FileMenu(int16_t& move);
