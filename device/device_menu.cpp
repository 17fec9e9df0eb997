// The device menu: the pull-down under the bar's " Program " title, open while the user runs
// one operation after another.
#include <cstdint>

#include "device/device_dialogs.h"
#include "device/device_records.h"
#include "screen/menus.h"

const MenuHelp DeviceMenuHelp = {
    "",
    " : Blank check                                   ",
    " : Compare data to buffer                        ",
    " : Read data from device to buffer               ",
    " : Write data from buffer to device              ",
    " : Program protect mode/low noise                ",
    " : Return to main menu                           ",
};

namespace {

// The context of the open menu: the pull-down calls its actions with no argument.
OperationContext* menuContext = nullptr;

template <void (*Dialog)(OperationContext&)>
void InMenuContext() {
  Dialog(*menuContext);
}

constexpr MenuActions DeviceMenuActions = {
    nullptr, InMenuContext<BlankCheckDialog>, InMenuContext<CompareDialog>,
    InMenuContext<ReadDialog>, InMenuContext<ProgramDialog>, InMenuContext<LockDialog>};

}  // namespace

BarMove DeviceMenu(OperationContext& context) {
  OperationContext* const outer = menuContext;
  menuContext = &context;
  // The menu with its shadow: screen columns 2 to 18, rows 5 to 14.
  const BarMove move = OpenPullDown({1, 1, 12, 8, 1, 5, 17, 14}, deviceRecords.DeviceMenuItems,
                                    DeviceMenuHelp, DeviceMenuActions);
  menuContext = outer;
  return move;
}
