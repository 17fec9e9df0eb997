// The device menu and the three operation dialogs' item records. The menu remembers the
// item last highlighted; the dialogs rewrite the texts of their address items
// (items 1 to 3: a 26-character label, then four hexadecimal digits and a blank) on every
// opening. Both change at run time, so the records live in this state struct, made once for
// the run and handed to the menu and the dialogs (DeviceContext).
#pragma once
#include "screen/menus.h"

// The device menu's items stand on work-area window rows 2 to 7 (screen rows 6 to 11).
// Dialog items: positions are rows of the dialog's text window; labels of the action and
// exit items are padded to 31 characters, the width of a dialog line.
struct DeviceRecords {
  MenuRecord DeviceMenuItems = {6, {{
      {},
      {2, "  Blank   "},
      {3, "  Compare "},
      {4, "  Read    "},
      {5, "  Program "},
      {6, "  Lock    "},
      {7, "  Exit    "},
  }}};
  MenuRecord CompareDialogItems = {5, {{
      {},
      {1, " Start Device             "},
      {2, " End Device               "},
      {3, " Start Buffer             "},
      {6, " Start compare                 "},
      {7, " Exit                          "},
      {},
  }}};
  MenuRecord ReadDialogItems = {5, {{
      {},
      {1, " Start Device             "},
      {2, " End Device               "},
      {3, " Start Buffer             "},
      {6, " Start reading                 "},
      {7, " Exit                          "},
      {},
  }}};
  MenuRecord ProgramDialogItems = {6, {{
      {},
      {1, " Start Device             "},
      {2, " End Device               "},
      {3, " Start Buffer             "},
      {6, " Auto Program                  "},
      {7, " Program                       "},
      {8, " Exit                          "},
  }}};
  bool operator==(const DeviceRecords&) const = default;
};
// Help lines of the device menu, 1 to 6, each padded to 49 characters.
extern const MenuHelp DeviceMenuHelp;

struct DeviceContext;
// The pull-down under the bar's " Program " title, its operations on the context's adapter;
// gives how it was left.
BarMove DeviceMenu(DeviceContext& context);
