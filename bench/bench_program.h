// The program's state the benchmark drives the chip sequences on: one Program for the
// process, on a guardian's record in ordinary memory (no guardian runs here).
#pragma once
#include "app/program_state.h"
#include "device/guardian_record.h"

inline Program& BenchProgram() {
  static GuardianRecord record{};
  static Program program(record);
  return program;
}
inline Adapter& programAdapter = BenchProgram().adapter;
inline BufferState& buffer = BenchProgram().state.buffer;
inline void ResetProgramState() { BenchProgram().Reset(); }
