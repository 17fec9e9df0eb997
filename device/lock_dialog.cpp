// Lock: programs the chip's protect option (answer 1) or low-noise option (answer 2) with
// one long pulse each. Positions are screen cells: the window is the whole screen.
#include "adapter/pulse_telemetry.h"
#include "adapter/adapter.h"
#include "adapter/sequences.h"
#include "screen/text_colours.h"
#include "device/burn_journal.h"
#include "device/operation_range.h"
#include "device/operation_runner.h"
#include "device/screen_progress.h"
#include "device/device_dialogs.h"
#include "device/device_keys.h"
#include "device/operation_dialog.h"
#include "platform/pc/console.h"
#include "platform/pc/port_io.h"
#include "screen/line_input.h"
#include "screen/primitives.h"

namespace {

// "1=Protect 2=Low niose : " from column 23 of row 10; the answer goes to column 47.
void WriteQuestion() {
  GotoXY(23, 10);
  SetTextBackground(LightGrey);
  SetTextColor(Red);
  WriteText("1");
  SetTextColor(Black);
  WriteText("=Protect ");
  SetTextColor(Red);
  WriteText("2");
  SetTextColor(Black);
  WriteText("=Low niose : ");
}

// Without an adapter nothing is programmed: an option pulse sent to a port where nothing
// answered would still end in "Ready...".
void ShowNoAdapter() {
  GotoXY(29, 11);
  SetTextColor(Yellow);
  WriteText("No adapter...");
  WaitForKey();
}

}  // namespace

void LockDialog(DeviceContext& context) {
  Adapter& adapter = context.adapter;
  SetWindow(1, 1, 80, 25);
  // The box with its shadow: screen columns 21 to 51, rows 9 to 14.
  SaveArea area;
  SaveRegion(20, 9, 50, 14, area);
  PaintBlock(20, 9, 48, 13, Black);
  ShadeBlock(21, 10, 50, 14, Black);
  SetTextColor(Yellow);
  DrawFrame(21, 9, 49, 13);
  ShadeBlock(20, 9, 48, 13, LightGrey);

  if (!context.session.AdapterPresent) {
    SetTextBackground(LightGrey);
    ShowNoAdapter();
  } else if (PortWritesQueued(adapter.state.PortBase)) {
    SetTextBackground(LightGrey);
    GotoXY(23, 11);
    ProgrammingRefusedOnThisPort(adapter);
    WaitForKey();
  } else {
    WriteQuestion();
    SetTextColor(White);
    Text answer;
    InputLine(answer, 1);
    if (answer == "1" || answer == "2") {
      ResetPulseTelemetry(adapter);  // the option pulse's figures, for the journal
      const OperationRange range = DialogRange(context.settings);
      ChipOperation operation = BeginOperation(context.journal, adapter, "lock", range);
      operation.option = answer == "1" ? "protect" : "lownoise";
      const OperationKind kind = answer == "1" ? OperationKind::Protect : OperationKind::LowNoise;
      ScreenSteps view;
      NoteResult(operation,
                 RunOperation(adapter, {kind, range, context.buffer.DataBuffer}, view));
      JournalOperation(context.journal, adapter, operation);
    }
    GotoXY(23, 11);
    if (!IsEscText(answer)) {
      SetTextColor(White);
      WriteText("Ready...");
      WriteChar(BellChar);
      WaitForKey();
    }
  }
  RestoreRegion(20, 9, 50, 14, area);
}
