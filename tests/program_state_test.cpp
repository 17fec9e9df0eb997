// The program's state comes back whole: each part, dirtied through the name the program uses
// for it, is at its start value again after ResetProgramState.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/test_program.h"
#include "platform/system/surviving_memory.h"

namespace {

struct Part {
  const char* name;
  std::function<void()> dirty;  // changes the part through its name
  std::function<bool()> fresh;  // the part equals a freshly made one
};

template <typename T>
std::function<bool()> FreshAs(T& part) {
  return [&part] { return part == T{}; };
}

// The program's state and the adapter's own figures beside it, all as freshly made.
bool AllFresh() {
  const Adapter& adapter = programAdapter;
  return programState == ProgramState{} && adapter.state == AdapterState{} &&
         adapter.activity == SequenceActivity{} &&
         guardianRecord.operation == OperationUnderWay{} &&
         adapter.mismatch == ByteMismatch{} &&
         adapter.pulseTelemetry == PulseTelemetry{} &&
         adapter.runPulseTelemetry == PulseTelemetry{} &&
         adapter.pulseInProgress == PulseInProgress{};
}

// Made when the test runs: the names are bound only once the program's state is made.
std::vector<Part> Parts() {
  return {
    {"settings", [] { programState.settings.DeviceTop = 1023; programState.settings.FileType = 'B'; }, FreshAs(programState.settings)},
    {"session", [] { programState.session.BarMove = BarMove::Left; programState.session.MainSelection = 4; }, FreshAs(programState.session)},
    {"buffer", [] { buffer.DataBuffer[5] = 0; buffer.EditTop = 9; }, FreshAs(buffer)},
    {"editor", [] { programState.editor.Row = 7; }, FreshAs(programState.editor)},
    {"loading", [] { loading.LastFile = "a.hex"; loading.LastFileBytes = {1}; }, FreshAs(loading)},
    {"adapter", [] { programAdapter.state.LatchImage[2] = 0; programAdapter.state.LatchStoredAt = Microseconds{5}; },
     FreshAs(programAdapter.state)},
    {"activity", [] { BeginSequence(programAdapter, SequenceKind::Program, 0x100); }, FreshAs(programAdapter.activity)},
    {"mismatch", [] { programAdapter.mismatch = {true, 3, 0x12, 0x34}; }, FreshAs(programAdapter.mismatch)},
    {"pulseTelemetry", [] { programAdapter.pulseTelemetry.pulses = 2; }, FreshAs(programAdapter.pulseTelemetry)},
    {"runPulseTelemetry", [] { programAdapter.runPulseTelemetry.longPulses = 1; }, FreshAs(programAdapter.runPulseTelemetry)},
    {"pulseInProgress", [] { programAdapter.pulseInProgress = {true, true, Microseconds{10}}; },
     FreshAs(programAdapter.pulseInProgress)},
    {"deviceRecords",
     [] {
       programState.deviceRecords.ReadDialogItems[1].label += 'x';
       programState.deviceRecords.DeviceMenuItems.remembered = 4;
     },
     FreshAs(programState.deviceRecords)},
    {"fileMenu", [] { programState.fileMenu.FileMenuItems.remembered = 3; }, FreshAs(programState.fileMenu)},
    {"setupMenu", [] { programState.setupMenu.SetupMenuItems[PortItem].label = " Port     LPT2 "; },
     FreshAs(programState.setupMenu)},
    {"operationUnderWay", [] { NoteStep(guardianRecord.operation, "verify"); },
     FreshAs(guardianRecord.operation)},
    {"journal", [] { journal.path += 'j'; journal.portFiles[1] = "/dev/parport1"; },
     FreshAs(journal)},
  };
}

TEST(ProgramState, ResetBringsBackEveryPart) {
  const std::vector<Part> parts = Parts();
  for (const Part& part : parts) {
    ResetProgramState();
    part.dirty();
    ASSERT_FALSE(part.fresh()) << part.name << ": dirtying it changed nothing";
    ASSERT_FALSE(AllFresh())
        << part.name << " is not held in the program's state";
    ResetProgramState();
    EXPECT_TRUE(part.fresh()) << part.name;
  }
  for (const Part& part : parts) part.dirty();
  ResetProgramState();
  EXPECT_TRUE(AllFresh());
}

// A guardian sees its record only if it fits in the shared memory.
TEST(ProgramState, GuardianRecordLivesWhereAGuardianSeesIt) { EXPECT_TRUE(SurvivingMemoryShared()); }

}  // namespace
