// The File pull-down: Load, Save, Fill, Shell and Exit, under the bar's File label.
#pragma once
#include "screen/menus.h"

// The menu record: PullDownMenu keeps its remembered item (1 at start) on every key, so
// the menu reopens on the item last used.
struct FileMenuState {
  MenuRecord FileMenuItems = {5, {{
      {},
      {2, "   Load   "},
      {3, "   Save   "},
      {4, "   Fill   "},
      {5, "   Shell  "},
      {6, "   Exit   "},
      {},
  }}};
  bool operator==(const FileMenuState&) const = default;
};
extern FileMenuState& fileMenu;  // held in the program's state

// Help lines 1..5, each padded to 34 characters so a shorter one covers a longer one.
extern const MenuHelp FileMenuHelp;

// The pull-down itself; gives how it was left.
BarMove FileMenu();
