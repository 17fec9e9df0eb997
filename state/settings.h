// The program's settings: fixed start values on every run, changed only through the Setup
// menu and the device dialogs. Nothing is stored on disk. The selected port is the
// adapter's own (AdapterState); batch mode takes all of this from its command line.
#pragma once
#include <cstdint>

#include "state/chip_types.h"

struct Settings {
  uint16_t LoadMethod = 3;   // 1 Odd, 2 Even, 3 All
  char FileType = 'H';       // 'H' Intel HEX, 'S' Motorola S-records, 'B' binary
  uint16_t DeviceTop = DefaultChip.Top();  // last device address: the chip type (chip_types.h)
  uint16_t StartDevice = 0;  // device range and buffer start offered by the device dialogs
  uint16_t EndDevice = DefaultChip.Top();
  uint16_t StartBuffer = 0;
  bool operator==(const Settings&) const = default;
};

// How the bar's last title was left, and so what the main loop does next.
enum class BarMove : uint8_t {
  Stay,   // Esc or a pull-down's exit item: the bar waits on the same title for a key
  Left,   // the Left arrow: the title to the left (Program wraps to Quit) is highlighted
          // and, with an open mark, opened at once (pulled-down mode)
  Right,  // the Right arrow: likewise the title to the right (Quit wraps to Program)
  Quit,   // Quit was chosen: the main loop ends
};

// State of the run that is not a setting.
struct Session {
  bool AdapterPresent = false;  // the adapter identified itself at start-up
  uint16_t MainSelection = 1;   // highlighted menu-bar item, 1..5
  ::BarMove BarMove = ::BarMove::Stay;  // how the last pull-down was left; the editor
                                        // leaves it as it was
  uint8_t SavedTextAttr = 0x07; // text attribute found at start-up
  uint8_t StartupCursor[2] = {6, 7};  // cursor start and end line found at start-up
  bool operator==(const Session&) const = default;
};
// The settings and the session are made once for the run and handed to what reads or
// changes them.
