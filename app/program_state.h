// The program's state: every piece it keeps between procedures, as one object, so that one
// assignment brings all of it back to its start values. The full screen's pieces are handed
// down from ProgramMain (FullScreenContext); the others are still reached by the names their
// headers declare (buffer and the rest), bound here to the members. Tests reset it before
// each run; the program's start-up sets the same values itself. What the platform and the
// launch keep for a run is theirs, not part of it.
// It lives in ordinary memory. What a guardian forked at start-up reads after a kill (the
// adapter's shadows, the sequence and the operation under way) is the guardian's record,
// apart from it in the surviving page.
#pragma once
#include <cstdint>

#include "adapter/adapter.h"
#include "app/app_context.h"
#include "app/file_menu.h"
#include "app/setup_menu.h"
#include "buffer/data_buffer.h"
#include "buffer/hex_editor.h"
#include "buffer/load_state.h"
#include "device/burn_journal.h"
#include "device/device_records.h"
#include "device/guardian_record.h"
#include "device/operation_runner.h"
#include "platform/video.h"
#include "screen/primitives.h"
#include "state/settings.h"

struct ProgramState {
  Settings settings;
  Session session;
  BufferState buffer;
  EditorState editor;
  LoadState loading;
  DeviceRecords deviceRecords;
  FileMenuState fileMenu;
  SetupMenuState setupMenu;
  JournalState journal;
  bool operator==(const ProgramState&) const = default;
};
extern ProgramState& programState;

// The guardian's record, the only piece of the program in the surviving page.
extern GuardianRecord& guardianRecord;

// The adapter the program drives, on the shadows and the sequence of the guardian's record;
// its own figures (mismatch, pulse telemetry) in ordinary memory. Handed to the front ends.
extern Adapter& programAdapter;
// The run's journal, on programState's journal and the guardian's record.
extern Journal& programJournal;
// Both, as the front ends' chip operations take them.
extern OperationContext& programOperations;
// The run's journal state (path, version, port files, problems); the launch sets it for
// each run.
extern JournalState& journal;

// programState = ProgramState{}, and programAdapter and the operation under way back to
// their start values.
void ResetProgramState();

// The full screen's pieces of `state`, as the main loop hands them on.
inline AppContext FullScreenContext(ProgramState& state) {
  return {state.settings,      state.session,  state.buffer,    state.editor,  state.loading,
          state.deviceRecords, state.fileMenu, state.setupMenu, programAdapter,
          programJournal};
}
