// The chip sequences as the full screen runs them, for the driver's tests: over DataBuffer,
// under the settings' device type, their cells drawn at the cursor, and programming placed
// and coloured as the Program dialog does it (from column 15 in yellow on light grey, the
// cursor hidden). Unqualified calls in the tests' namespace with the range as three numbers
// reach these.
#pragma once
#include <cstdint>

#include "adapter/sequences.h"
#include "tests/test_program.h"
#include "buffer/data_buffer.h"
#include "device/screen_progress.h"
#include "state/settings.h"

namespace adapter_test {

inline ChipRange ScreenRange(int16_t start, int16_t end, int16_t index) {
  return {start, end, index, programState.settings.DeviceTop};
}
inline void ReadRange(int16_t start, int16_t end, int16_t index) {
  ScreenSink cells;
  ::ReadRange(programAdapter, ScreenRange(start, end, index), buffer.DataBuffer, cells);
}
inline SequenceResult BlankScan() {
  ScreenSink cells;
  return ::BlankScan(programAdapter, programState.settings.DeviceTop, cells);
}
inline SequenceResult VerifyRange(int16_t start, int16_t end, int16_t index) {
  ScreenSink cells;
  return ::VerifyRange(programAdapter, ScreenRange(start, end, index), buffer.DataBuffer,
                       cells);
}
inline SequenceResult ProgramRange(int16_t start, int16_t end, int16_t index) {
  PlaceProgrammingCells();
  ScreenSink cells;
  return ::ProgramRange(programAdapter, ScreenRange(start, end, index), buffer.DataBuffer, cells);
}

// A result as the tables give it: Ok, or the address where the sequence failed.
inline constexpr int Ok = -1;
inline int FailedAt(const SequenceResult& result) { return result.ok ? Ok : result.address; }

}  // namespace adapter_test
