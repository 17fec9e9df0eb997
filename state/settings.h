// The program's settings: fixed start values on every run, changed only through the Setup
// menu and the device dialogs. Nothing is stored on disk. The selected port is the
// adapter's own (AdapterState); batch mode takes all of this from its command line.
#pragma once
#include <cstdint>

#include "platform/surviving_memory.h"

struct Settings {
  uint16_t LoadMethod = 3;   // 1 Odd, 2 Even, 3 All
  char FileType = 'H';       // 'H' Intel HEX, 'S' Motorola S-records, 'B' binary
  uint16_t DeviceTop = 2047; // last device address: 2047 Z86E08, 1023 Z86E04
  uint16_t StartDevice = 0;  // device range and buffer start offered by the device dialogs
  uint16_t EndDevice = 2047;
  uint16_t StartBuffer = 0;
};
// In the surviving page: the guardian finds the selected port and the device there.
inline Settings& settings = NewSurvivingObject<Settings>();

// State of the run that is not a setting.
struct Session {
  bool AdapterPresent = false;  // the adapter identified itself at start-up
  uint16_t MainSelection = 1;   // highlighted menu-bar item, 1..5
  int16_t BarMove = 0;          // how the last pull-down was left: 0 Esc, -1 Left, +1 Right,
                                // 4 Left out of the device menu, 3 Quit chosen
  uint8_t SavedTextAttr = 0x07; // text attribute found at start-up
  uint8_t StartupCursor[2] = {6, 7};  // cursor start and end line found at start-up
};
inline Session session;
