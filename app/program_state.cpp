#include "app/program_state.h"

#include "platform/surviving_memory.h"

ProgramState& programState = NewSurvivingObject<ProgramState>();

// The names the layers use, each bound once to its member when this file is initialised:
// no initialiser of another file may read them.
BufferState& buffer = programState.buffer;
LoadState& loading = programState.loading;
uint16_t& VideoSegment = programState.videoSegment;
CursorShapeLines& CursorShape = programState.cursorShape;
AdapterState& adapter = programState.adapter;
SequenceActivity& activity = programState.activity;
ByteMismatch& mismatch = programState.mismatch;
PulseTelemetry& pulseTelemetry = programState.pulseTelemetry;
PulseTelemetry& runPulseTelemetry = programState.runPulseTelemetry;
PulseInProgress& pulseInProgress = programState.pulseInProgress;
OperationUnderWay& operationUnderWay = programState.operationUnderWay;
JournalState& journal = programState.journal;

void ResetProgramState() { programState = ProgramState{}; }
