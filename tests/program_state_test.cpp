// The program's state comes back whole: each part, dirtied through the name the program uses
// for it, is at its start value again after ResetProgramState.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/program_state.h"
#include "platform/surviving_memory.h"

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

// Made when the test runs: the names are bound only once the program's state is made.
std::vector<Part> Parts() {
  return {
    {"settings", [] { settings.DeviceTop = 1023; settings.FileType = 'B'; }, FreshAs(settings)},
    {"session", [] { session.BarMove = BarMove::Left; session.MainSelection = 4; }, FreshAs(session)},
    {"buffer", [] { buffer.DataBuffer[5] = 0; buffer.EditTop = 9; }, FreshAs(buffer)},
    {"editor", [] { editor.Row = 7; }, FreshAs(editor)},
    {"loading", [] { loading.LastFile = "a.hex"; loading.LastFileBytes = {1}; }, FreshAs(loading)},
    {"adapter", [] { adapter.LatchImage[2] = 0; adapter.LatchStoredAt = Microseconds{5}; },
     FreshAs(adapter)},
    {"activity", [] { BeginSequence(SequenceKind::Program, 0x100); }, FreshAs(activity)},
    {"mismatch", [] { mismatch = {true, 3, 0x12, 0x34}; }, FreshAs(mismatch)},
    {"pulseTelemetry", [] { pulseTelemetry.pulses = 2; }, FreshAs(pulseTelemetry)},
    {"runPulseTelemetry", [] { runPulseTelemetry.longPulses = 1; }, FreshAs(runPulseTelemetry)},
    {"pulseInProgress", [] { pulseInProgress = {true, true, Microseconds{10}}; },
     FreshAs(pulseInProgress)},
    {"deviceRecords",
     [] {
       deviceRecords.ReadDialogItems[1].label += 'x';
       deviceRecords.DeviceMenuItems.remembered = 4;
     },
     FreshAs(deviceRecords)},
    {"fileMenu", [] { fileMenu.FileMenuItems.remembered = 3; }, FreshAs(fileMenu)},
    {"setupMenu", [] { setupMenu.SetupMenuItems[PortItem].label = " Port     LPT2 "; },
     FreshAs(setupMenu)},
    {"operationUnderWay", [] { NoteStep("verify"); }, FreshAs(operationUnderWay)},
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
    ASSERT_FALSE(programState == ProgramState{})
        << part.name << " is not held in the program's state";
    ResetProgramState();
    EXPECT_TRUE(part.fresh()) << part.name;
  }
  for (const Part& part : parts) part.dirty();
  ResetProgramState();
  EXPECT_TRUE(programState == ProgramState{});
}

// A guardian sees the state only if all of it fits in the shared memory.
TEST(ProgramState, LivesWhereAGuardianSeesIt) { EXPECT_TRUE(SurvivingMemoryShared()); }

}  // namespace
