// The chip sequences as the full screen runs them, for the driver's tests: over DataBuffer,
// under the settings' device type, their cells drawn at the cursor, and programming placed
// and coloured as the Program dialog does it (from column 15 in yellow on light grey, the
// cursor hidden). Unqualified calls in the tests' namespace with the range as three numbers
// reach these.
#pragma once
#include <cstdint>

#include "app/program_state.h"
#include "adapter/sequences.h"
#include "buffer/data_buffer.h"
#include "device/screen_progress.h"
#include "state/settings.h"

namespace adapter_test {

inline ChipRange ScreenRange(int16_t start, int16_t end, int16_t index) {
  return {start, end, index, programState.settings.DeviceTop};
}
inline void ReadRange(int16_t start, int16_t end, int16_t index) {
  ::ReadRange(ScreenRange(start, end, index), buffer.DataBuffer, ScreenProgress());
}
inline BlankResult BlankScan() { return ::BlankScan(programState.settings.DeviceTop, ScreenProgress()); }
inline int16_t VerifyRange(int16_t start, int16_t end, int16_t index) {
  return ::VerifyRange(ScreenRange(start, end, index), buffer.DataBuffer, ScreenProgress());
}
inline int16_t ProgramRange(int16_t start, int16_t end, int16_t index, bool& counterWrapped) {
  return ProgramOnScreen(ScreenRange(start, end, index), buffer.DataBuffer, counterWrapped);
}
inline int16_t ProgramRange(int16_t start, int16_t end, int16_t index) {
  bool counterWrapped = false;
  return ProgramRange(start, end, index, counterWrapped);
}

}  // namespace adapter_test
