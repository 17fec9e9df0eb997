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

// The adapter of the open menu: the pull-down calls its actions with no argument.
Adapter* menuAdapter = nullptr;

template <void (*Dialog)(Adapter&)>
void OnMenuAdapter() {
  Dialog(*menuAdapter);
}

constexpr MenuActions DeviceMenuActions = {
    nullptr, OnMenuAdapter<BlankCheckDialog>, OnMenuAdapter<CompareDialog>,
    OnMenuAdapter<ReadDialog>, OnMenuAdapter<ProgramDialog>, OnMenuAdapter<LockDialog>};

}  // namespace

BarMove DeviceMenu(Adapter& adapter) {
  Adapter* const outer = menuAdapter;
  menuAdapter = &adapter;
  // The menu with its shadow: screen columns 2 to 18, rows 5 to 14.
  const BarMove move = OpenPullDown({1, 1, 12, 8, 1, 5, 17, 14}, deviceRecords.DeviceMenuItems,
                                    DeviceMenuHelp, DeviceMenuActions);
  menuAdapter = outer;
  return move;
}
