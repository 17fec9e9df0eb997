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

// Help lines 1..5, each padded to 34 characters so a shorter one covers a longer one.
extern const MenuHelp FileMenuHelp;

struct AppContext;
// The pull-down itself, its record the context's fileMenu; gives how it was left.
BarMove FileMenu(AppContext& context);
