#include "app/program_state.h"

ProgramState programState;

// The names the layers use, each bound once to its member.
constinit Settings& settings = programState.settings;
constinit Session& session = programState.session;
constinit BufferState& buffer = programState.buffer;
constinit EditorState& editor = programState.editor;
constinit LoadState& loading = programState.loading;
constinit uint16_t& VideoSegment = programState.videoSegment;
constinit CursorShapeLines& CursorShape = programState.cursorShape;
constinit AdapterState& adapter = programState.adapter;
constinit SequenceActivity& activity = programState.activity;
constinit ByteMismatch& mismatch = programState.mismatch;
constinit PulseTelemetry& pulseTelemetry = programState.pulseTelemetry;
constinit PulseTelemetry& runPulseTelemetry = programState.runPulseTelemetry;
constinit PulseInProgress& pulseInProgress = programState.pulseInProgress;
constinit DeviceRecords& deviceRecords = programState.deviceRecords;
constinit FileMenuState& fileMenu = programState.fileMenu;
constinit SetupMenuState& setupMenu = programState.setupMenu;

void ResetProgramState() { programState = ProgramState{}; }
