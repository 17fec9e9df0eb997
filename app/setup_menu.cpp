#include "app/setup_menu.h"

#include <string_view>

#include "adapter/adapter.h"
#include "adapter/identification.h"
#include "app/app_context.h"
#include "adapter/latches.h"
#include "adapter/lines.h"
#include "state/settings.h"
#include "platform/pc/bios.h"
#include "platform/pc/console.h"
#include "screen/key_codes.h"
#include "screen/primitives.h"
#include "screen/text.h"

namespace {

using SetupHelpLine = PaddedLine<60>;
constexpr SetupHelpLine SetupHelpLines[] = {
    " : Press enter to select LPT1,LPT2,LPT3",
    " : Press enter to select Load method (Odd,Even,All)",
    " : Press enter to select File type (Binary,Intel hex,S-hex)",
    " : Select Z8E04/Z8E08",
    " : Return main menu",
};

}  // namespace

constexpr MenuHelp SetupMenuHelp = {
    "",           SetupHelpLines[0], SetupHelpLines[1], SetupHelpLines[2], SetupHelpLines[3],
    SetupHelpLines[4], "",
};

namespace {

// Load-method labels for LoadMethod 1 Odd, 2 Even, 3 All ([0] unused).
constexpr std::array<std::string_view, 4> LoadLabels = {
    "", " Load      Odd ", " Load     Even ", " Load      All "};

struct FileTypeStep { char before, after; std::string_view label; };
constexpr std::array<FileTypeStep, 3> FileTypeSteps = {{
    {'H', 'S', " Motorola  Hex "},
    {'S', 'B', " File      Bin "},
    {'B', 'H', " Intel     Hex "},
}};


void SetLabel(SetupMenuState& menu, uint16_t x, uint16_t sel, std::string_view label) {
  MenuItem& item = menu.SetupMenuItems[sel];
  item.label = Text(label);
  GotoXY(x + 1, item.pos);
  WriteText(item.label);
}

}  // namespace

// A BIOS word of 0 is an absent port and is never selected. Another port is searched for the
// adapter as at start-up (its latches set to the start-up values, then the identification),
// so an adapter plugged in there is found; the same port again sends nothing.
void PortToggle(Adapter& adapter, Session& session, SetupMenuState& menu, uint16_t x,
                uint16_t sel) {
  const uint16_t lpt1 = BiosLptBase(1), lpt2 = BiosLptBase(2), lpt3 = BiosLptBase(3);
  int next = 0;
  if (adapter.state.PortBase == lpt1 && lpt2 != 0) {
    next = 2;
  } else if (adapter.state.PortBase == lpt2 && lpt3 != 0) {
    next = 3;
  } else if (lpt1 != 0) {
    next = 1;
  }
  if (next == 0) return;
  const uint16_t base = BiosLptBase(next);
  const bool another = base != adapter.state.PortBase;
  SelectPort(adapter, base);
  SetLabel(menu, x, sel, PortLabels[next]);
  if (another) {
    AdapterStartup(adapter);
    session.AdapterPresent = ReadAdapterId(adapter);
  }
}

void LoadMethodToggle(Settings& settings, SetupMenuState& menu, uint16_t x, uint16_t sel) {
  settings.LoadMethod = settings.LoadMethod >= 1 && settings.LoadMethod < 3
                            ? static_cast<uint16_t>(settings.LoadMethod + 1)
                            : 1;
  SetLabel(menu, x, sel, LoadLabels[settings.LoadMethod]);
}

void FileTypeToggle(Settings& settings, SetupMenuState& menu, uint16_t x, uint16_t sel) {
  for (const FileTypeStep& step : FileTypeSteps) {
    if (settings.FileType == step.before) {
      settings.FileType = step.after;
      SetLabel(menu, x, sel, step.label);
      return;
    }
  }
}

// The next type of the chip table; a device top the table does not hold counts as the
// default type's.
void DeviceTypeToggle(Settings& settings, SetupMenuState& menu, uint16_t x, uint16_t sel) {
  const ChipType& next = NextChip(settings.DeviceTop);
  settings.DeviceTop = next.Top();
  SetLabel(menu, x, sel, next.label);
  settings.StartDevice = 0;
  settings.EndDevice = settings.DeviceTop;
}

BarMove SetupMenu(AppContext& context) {
  Settings& settings = context.settings;
  SetupMenuState& menu = context.setupMenu;
  const MenuActions actions = {
      nullptr,
      [&] { PortToggle(context.adapter, context.session, menu, SetupMenuLeft, PortItem); },
      [&] { LoadMethodToggle(settings, menu, SetupMenuLeft, LoadItem); },
      [&] { FileTypeToggle(settings, menu, SetupMenuLeft, FileItem); },
      [&] { DeviceTypeToggle(settings, menu, SetupMenuLeft, TypeItem); },
  };
  // The menu with its shadow: screen columns 48 to 66, rows 5 to 12.
  return OpenPullDown({SetupMenuLeft, 1, 63, 7, SetupMenuLeft, 5, 65, 12}, menu.SetupMenuItems,
                      SetupMenuHelp, actions);
}
