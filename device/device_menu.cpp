// The device menu: the pull-down under the bar's " Program " title, open while the user runs
// one operation after another.
#include <cstdint>

#include "device/device_dialogs.h"
#include "device/device_keys.h"
#include "device/device_records.h"
#include "screen/text_colours.h"
#include "platform/console.h"
#include "screen/primitives.h"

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

// How the menu was left, as the main loop's BarMove: Left wraps the bar from Program to Quit.
constexpr int16_t MoveAfterLeft = 4;
constexpr int16_t MoveAfterRight = 1;

// Enter on item `sel`; Exit is taken as Esc.
void RunDeviceMenuItem(uint16_t sel, uint8_t& key) {
  switch (sel) {
    case 1: BlankCheckDialog(); break;
    case 2: CompareDialog(); break;
    case 3: ReadDialog(); break;
    case 4: ProgramDialog(); break;
    case 5: LockDialog(); break;
    default: key = EscKey; break;
  }
}

}  // namespace

void DeviceMenu(int16_t& move) {
  // The menu with its shadow: screen columns 2 to 18, rows 5 to 14.
  SaveArea area;
  SaveRegion(1, 5, 17, 14, area);
  uint16_t sel = 1;
  uint8_t key = 0;
  do {
    PullDownMenu(sel, key, 1, 1, 12, 8, deviceRecords.DeviceMenuItems, DeviceMenuHelp);
    if (key == EnterKey) RunDeviceMenuItem(sel, key);
    SetWindow(2, 5, 79, 24);
  } while (key == EnterKey);
  move = key == ScanLeft ? MoveAfterLeft : key == ScanRight ? MoveAfterRight : 0;
  RestoreRegion(1, 5, 17, 14, area);
  SetTextBackground(Blue);
}
