// The program's state: every piece it keeps between procedures, as one object, so that one
// assignment brings all of it back to its start values. What the platform and the launch
// keep for a run is theirs, not part of it.
// A Program is a run's state with the adapter and the journal bound to it and to the
// guardian's record, which the start-up code places in the surviving page (a guardian forked
// at start-up reads the adapter's shadows, the sequence and the operation under way there
// after a kill); the rest lives in ordinary memory. The start-up code builds one for a run
// and hands it to the front end; nothing names it.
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
#include "platform/pc/video.h"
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
  JournalState journal;  // the run's journal (path, version, port files, problems)
  bool operator==(const ProgramState&) const = default;
};

// One run's state and what is bound to it. Not copied: the adapter and the journal refer to
// its members.
struct Program {
  explicit Program(GuardianRecord& guardianRecord);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  ProgramState state;
  GuardianRecord& record;  // the guardian's, in the surviving page for a real run
  // The adapter the program drives, on the shadows and the sequence of the guardian's record;
  // its own figures (mismatch, pulse telemetry) in ordinary memory.
  Adapter adapter;
  // The run's journal, on the state's journal, load state and buffer and the guardian's record.
  Journal journal;
  OperationContext operations;  // both, as the front ends' chip operations take them

  // The state back to ProgramState{}, the adapter and the operation under way to their start
  // values.
  void Reset();
  // The full screen's pieces, as the main loop hands them on.
  AppContext FullScreen();
  // The buffer and the load state, as the loaders take them.
  LoadTarget Load() { return {state.buffer, state.loading}; }
};
