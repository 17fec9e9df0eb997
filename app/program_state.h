// The program's state: every piece it keeps between procedures, as one object, so that one
// assignment brings all of it back to its start values. Each layer reaches its pieces by
// the names its own headers declare (settings, buffer, adapter and the rest), bound here to
// the members. Tests reset it before each run; the program's start-up sets the same values
// itself. What the platform and the launch keep for a run is theirs, not part of it.
// The whole object lives in the surviving page (platform/surviving_memory.h), so that a
// guardian forked at start-up still reads its plain parts after a kill: the settings, the
// adapter's shadows, the sequence under way and the operation under way. The guardian reads
// nothing here that owns heap memory (strings, vectors): it does not share the heap.
#pragma once
#include <cstdint>

#include "adapter/activity.h"
#include "adapter/latches.h"
#include "adapter/pulse_telemetry.h"
#include "app/file_menu.h"
#include "app/setup_menu.h"
#include "buffer/data_buffer.h"
#include "buffer/hex_editor.h"
#include "buffer/load_state.h"
#include "device/burn_journal.h"
#include "device/device_records.h"
#include "platform/video.h"
#include "screen/primitives.h"
#include "state/settings.h"

struct ProgramState {
  Settings settings;
  Session session;
  BufferState buffer;
  EditorState editor;
  LoadState loading;
  AdapterState adapter;
  SequenceActivity activity;
  ByteMismatch mismatch;
  PulseTelemetry pulseTelemetry;
  PulseTelemetry runPulseTelemetry;
  PulseInProgress pulseInProgress;
  DeviceRecords deviceRecords;
  FileMenuState fileMenu;
  SetupMenuState setupMenu;
  OperationUnderWay operationUnderWay;
  JournalState journal;
  bool operator==(const ProgramState&) const = default;
};
extern ProgramState& programState;

// programState = ProgramState{}.
void ResetProgramState();
