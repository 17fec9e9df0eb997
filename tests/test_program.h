// The program's state as the tests reach it: one Program for the whole test process, on the
// guardian's record in the surviving page as the program's own run is, handed to every run a
// test starts (RunHeadlessProgram), with names for its pieces. The names are the tests'; the
// program hands its state down.
#pragma once
#include "app/main_loop.h"
#include "app/program_state.h"

// Made on first use.
Program& TestProgram();

inline ProgramState& programState = TestProgram().state;
inline GuardianRecord& guardianRecord = TestProgram().record;
inline Adapter& programAdapter = TestProgram().adapter;
inline Journal& programJournal = TestProgram().journal;
inline OperationContext& programOperations = TestProgram().operations;
inline BufferState& buffer = TestProgram().state.buffer;
inline LoadState& loading = TestProgram().state.loading;
inline JournalState& journal = TestProgram().state.journal;

// The tests' program back to its start values (Program::Reset).
inline void ResetProgramState() { TestProgram().Reset(); }
// The full screen (ProgramMain) on the tests' program, as a procedure for RunHeadlessProgram.
inline void FullScreenMain() { ProgramMain(TestProgram()); }
