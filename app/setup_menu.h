// The Setup pull-down: four toggles whose labels show the current settings, and Exit.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "screen/menus.h"
#include "screen/text.h"
#include "state/chip_types.h"
#include "state/settings.h"

// Labels of the port item for LPT1..LPT3 ([0] unused); each 15 characters.
inline constexpr std::array<std::string_view, 4> PortLabels = {
    "", " Port     LPT1 ", " Port     LPT2 ", " Port     LPT3 "};

// The Setup menu's record changes at run time: the toggles rewrite its labels and the
// pull-down keeps its remembered item. Rows are work-area window rows.
struct SetupMenuState {
  MenuRecord SetupMenuItems{5, {{
      {},
      {2, " Port     LPT1 "},
      {3, " Load      All "},
      {4, " File      Hex "},
      {5, Text(DefaultChip.label)},
      {6, " Exit          "},
      {},
  }}};
  bool operator==(const SetupMenuState&) const = default;
};

extern const MenuHelp SetupMenuHelp;  // each line 60 characters

inline constexpr uint16_t SetupMenuLeft = 47;  // the frame's left column, window convention
enum SetupItem : uint16_t { PortItem = 1, LoadItem, FileItem, TypeItem, ExitItem };

// The toggles: each moves its setting to the next value and writes the new label into
// item `sel` of `menu` and at its place, column x + 1 of the work-area window. The port's
// toggle notes in the session whether the adapter answered on a port it moved to.
struct Adapter;
void PortToggle(Adapter& adapter, Session& session, SetupMenuState& menu, uint16_t x,
                uint16_t sel);
void LoadMethodToggle(Settings& settings, SetupMenuState& menu, uint16_t x, uint16_t sel);
void FileTypeToggle(Settings& settings, SetupMenuState& menu, uint16_t x, uint16_t sel);
void DeviceTypeToggle(Settings& settings, SetupMenuState& menu, uint16_t x, uint16_t sel);

struct AppContext;
// The pull-down itself, its record the context's setupMenu; gives how it was left.
BarMove SetupMenu(AppContext& context);
