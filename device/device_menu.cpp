// The device menu: the pull-down under the bar's " Program " title, open while the user runs
// one operation after another.
#include <cstdint>

#include "device/device_context.h"
#include "device/device_dialogs.h"
#include "device/device_records.h"
#include "screen/menus.h"

constexpr MenuHelp DeviceMenuHelp = {
    "",
    " : Blank check                                   ",
    " : Compare data to buffer                        ",
    " : Read data from device to buffer               ",
    " : Write data from buffer to device              ",
    " : Program protect mode/low noise                ",
    " : Return to main menu                           ",
};

BarMove DeviceMenu(DeviceContext& context) {
  const auto run = [&context](void (*dialog)(DeviceContext&)) {
    return [&context, dialog] { dialog(context); };
  };
  const MenuActions actions = {nullptr,           run(BlankCheckDialog), run(CompareDialog),
                               run(ReadDialog),   run(ProgramDialog),    run(LockDialog)};
  // The menu with its shadow: screen columns 2 to 18, rows 5 to 14.
  return OpenPullDown({1, 1, 12, 8, 1, 5, 17, 14}, context.records.DeviceMenuItems,
                      DeviceMenuHelp, actions);
}
