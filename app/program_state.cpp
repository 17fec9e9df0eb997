#include "app/program_state.h"

#include "platform/surviving_memory.h"

namespace {
ProgramState theState;
}  // namespace
ProgramState& programState = theState;
GuardianRecord& guardianRecord = NewSurvivingObject<GuardianRecord>();

// The names the layers use, each bound once to its member when this file is initialised:
// no initialiser of another file may read them.
BufferState& buffer = programState.buffer;
LoadState& loading = programState.loading;
JournalState& journal = programState.journal;

namespace {
Adapter theAdapter{guardianRecord.adapter, guardianRecord.activity};
Journal theJournal{programState.journal, guardianRecord.operation, guardianRecord.held,
                   programState.loading, programState.buffer.DataBuffer};
OperationContext theOperations{theAdapter, theJournal};
}  // namespace
Adapter& programAdapter = theAdapter;
Journal& programJournal = theJournal;
OperationContext& programOperations = theOperations;

void ResetProgramState() {
  programState = ProgramState{};
  guardianRecord.operation = OperationUnderWay{};
  programAdapter.Reset();
}
