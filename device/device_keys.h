// Key codes the device menu and dialogs act on: the character codes of Enter and Esc, and
// the scan codes that GetKey returns for the arrow keys (with a character code of 0).
#pragma once
#include <cstdint>

#include "screen/primitives.h"

inline constexpr uint8_t KeyEnter = 13;
inline constexpr uint8_t KeyEsc = 27;
inline constexpr uint16_t ScanUp = 72;
inline constexpr uint16_t ScanDown = 80;
inline constexpr uint16_t ScanLeft = 75;
inline constexpr uint16_t ScanRight = 77;
inline constexpr uint8_t BellCharacter = 7;

// Waits for any key (an extended key is read whole); the key is not interpreted.
inline void WaitForKey() {
  uint8_t ch = 0;
  GetKey(ch);
}
