#include "app/program_state.h"

#include "platform/surviving_memory.h"

ProgramState& programState = NewSurvivingObject<ProgramState>();

// The names the layers use, each bound once to its member when this file is initialised:
// no initialiser of another file may read them.
Settings& settings = programState.settings;
Session& session = programState.session;
BufferState& buffer = programState.buffer;
EditorState& editor = programState.editor;
LoadState& loading = programState.loading;
AdapterState& adapter = programState.adapter;
SequenceActivity& activity = programState.activity;
ByteMismatch& mismatch = programState.mismatch;
PulseTelemetry& pulseTelemetry = programState.pulseTelemetry;
PulseTelemetry& runPulseTelemetry = programState.runPulseTelemetry;
PulseInProgress& pulseInProgress = programState.pulseInProgress;
DeviceRecords& deviceRecords = programState.deviceRecords;
FileMenuState& fileMenu = programState.fileMenu;
SetupMenuState& setupMenu = programState.setupMenu;
OperationUnderWay& operationUnderWay = programState.operationUnderWay;
JournalState& journal = programState.journal;

void ResetProgramState() { programState = ProgramState{}; }
