// The device dialogs' wait for a key, with the key codes they act on.
#pragma once
#include <cstdint>

#include "screen/key_codes.h"
#include "screen/primitives.h"

// Waits for any key (an extended key is read whole); the key is not interpreted.
inline void WaitForKey() {
  uint8_t ch = 0;
  GetKey(ch);
}
