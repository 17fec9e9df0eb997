#include "app/program_state.h"

Program::Program(GuardianRecord& guardianRecord)
    : record(guardianRecord),
      adapter{guardianRecord.adapter, guardianRecord.activity},
      journal{state.journal, guardianRecord.operation, guardianRecord.held, state.loading,
              state.buffer.DataBuffer},
      operations{adapter, journal} {}

void Program::Reset() {
  state = ProgramState{};
  record.operation = OperationUnderWay{};
  adapter.Reset();
}

AppContext Program::FullScreen() {
  return {state.settings,      state.session,  state.buffer,    state.editor,  state.loading,
          state.deviceRecords, state.fileMenu, state.setupMenu, adapter,       journal};
}
