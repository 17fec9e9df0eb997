// Program: " Program" programs the range from the buffer and verifies it; " Auto Program"
// runs blank check, programming, verification and protect in one go. Results go to
// text-window rows 9 to 12, below the items; nothing ends with a line break on row 12, the
// window's last, so it never scrolls. Under the Z86E08 device type a Z86E04 in the socket
// (its address counter wraps at 0400) stops the programming before 0400 with three lines that
// say so.
#include <string>
#include <string_view>

#include "adapter/pulse_telemetry.h"
#include "adapter/adapter.h"
#include "adapter/sequences.h"
#include "buffer/data_buffer.h"
#include "device/operation_runner.h"
#include "screen/text_colours.h"
#include "device/burn_journal.h"
#include "device/device_dialogs.h"
#include "device/device_keys.h"
#include "device/device_records.h"
#include "device/operation_dialog.h"
#include "device/screen_progress.h"
#include "platform/pc/console.h"
#include "platform/pc/port_io.h"
#include "screen/hex_text.h"
#include "screen/primitives.h"

namespace {

constexpr uint16_t AutoProgramItem = 4;
constexpr uint16_t ResultRow = 9;  // first row of the results
constexpr uint16_t RangeErrorColumn = 15;

// What a wrapped counter leaves programmed: "0000-03FF" for the whole device.
std::string ProgrammedBelowWrap(const OperationRange& range) {
  return WordToHex(range.start) + "-" + WordToHex(SmallChipSize - 1);
}

// The two lines after the one that tells how far the programming went; the cursor ends on
// the second, with no line break.
void WriteLooksLikeZ86E04() {
  WriteText(" Chip looks like a Z86E04");
  WriteLineEnd();
  WriteText(" Select Z86E04 in Setup");
}

void WriteAddress(int16_t address) { WriteText(WordToHex(static_cast<uint16_t>(address))); }

void ClearRows(uint16_t rows, std::string_view blanks) {
  GotoXY(1, ResultRow);
  for (uint16_t i = 1; i < rows; ++i) {
    WriteText(blanks);
    WriteLineEnd();
  }
  WriteText(blanks);
}

// The steps of " Program": the programming's cells where PlaceProgrammingCells puts them;
// after it, two rows down, and when it succeeded, its line and the label of the
// verification, whose cells follow the label in yellow.
class ProgramSteps final : public OperationView {
 public:
  ProgressSink& StepBegins(OperationStep step) override {
    if (step == OperationStep::Programming) PlaceProgrammingCells();
    return cells_;
  }
  void StepEnded(OperationStep step, const OperationResult& result) override {
    if (step != OperationStep::Programming) return;
    GotoXY(1, WhereY() + 2);
    if (!result.ok) return;
    SetTextColor(White);
    WriteText(" Programming Ok...");
    WriteChar(BellChar);
    WriteLineEnd();
    WriteText(" Verify      ");
    verifyX = WhereX() - 5;
    verifyY = WhereY();
    SetTextColor(Yellow);
  }
  int verifyX = 0, verifyY = 0;  // where the verification's result goes

 private:
  ScreenSink cells_;
};

// " Program": programming and, when it succeeded, verification of the range.
void ProgramAndVerify(DeviceContext& context, const OperationRange& range) {
  Adapter& adapter = context.adapter;
  bool wrapped = false;
  if (!RangeAccepted(range, BufferSide::Whole)) {
    GotoXY(RangeErrorColumn, WhereY());
    ShowRangeError();
  } else {
    ResetPulseTelemetry(adapter);
    ChipOperation operation = BeginOperation(context.journal, adapter, "program", range);
    ProgramSteps view;
    const OperationResult result =
        RunOperation(adapter, {OperationKind::Program, range, context.buffer.DataBuffer}, view);
    wrapped = result.counterWrapped;
    NoteResult(operation, result);
    JournalOperation(context.journal, adapter, operation);
    if (wrapped) {
      SetTextColor(Red);
      WriteText(" Programmed " + ProgrammedBelowWrap(range) + " only");
      WriteLineEnd();
      WriteLooksLikeZ86E04();
      WriteChar(BellChar);
      WriteChar(BellChar);
      CursorOn();
    } else if (result.step == OperationStep::Programming) {
      SetTextColor(Red);
      WriteText(" Programming error ");
      WriteAddress(static_cast<int16_t>(result.address));
      WriteText(" ");
      WriteChar(BellChar);
      WriteChar(BellChar);
      CursorOn();
    } else {
      GotoXY(view.verifyX, view.verifyY);
      SetTextColor(White);
      if (result.ok) {
        WriteText("Ok                     ");
      } else {
        WriteText(" error at ");
        WriteAddress(static_cast<int16_t>(result.address));
        WriteText("      ");
        WriteLineEnd();
      }
    }
  }
  WaitForKey();
  if (wrapped) {
    // Rows 9 to 11 cleared, as wide as the message; the last line end goes to row 12.
    ClearRows(3, "                          ");
  } else {
    // Rows 9 and 10 cleared; the last line end goes to row 11.
    ClearRows(2, "                       ");
  }
  WriteLineEnd();
  CursorOff();
}

void ProgramAction(uint16_t item, const OperationRange& range, DeviceContext& context) {
  Adapter& adapter = context.adapter;
  if (PortWritesQueued(adapter.state.PortBase) && RangeAccepted(range, BufferSide::Whole)) {
    GotoXY(RangeErrorColumn, WhereY());
    ProgrammingRefusedOnThisPort(adapter);
    WaitForKey();
    return;
  }
  if (item != AutoProgramItem) {
    ProgramAndVerify(context, range);
    return;
  }
  if (!RangeAccepted(range, BufferSide::Whole)) {
    GotoXY(RangeErrorColumn, WhereY());
    ShowRangeError();
    WaitForKey();
    return;
  }
  AutoProgram(context, range);
}

// A failed step of AutoProgram: its message from the remembered position, a bell, a line end.
void StepFailed(std::string_view text) {
  WriteText(text);
  WriteChar(BellChar);
  WriteLineEnd();
}

// The steps of AutoProgram, each shown as a line: its label, the sequence's cells in
// yellow, then, from a few columns left of the label's end, the result in white: an ok text
// and a line end, or what failed. Protect shows only its ok.
class AutoSteps final : public OperationView {
 public:
  explicit AutoSteps(const OperationRange& range) : range_(range) {}

  ProgressSink& StepBegins(OperationStep step) override {
    switch (step) {
      case OperationStep::BlankCheck:
        GotoXY(1, WhereY() + 3);
        SetTextColor(White);
        Label(" Blank check  ", 2);
        break;
      case OperationStep::Programming:
        Label(" Programming ", 1);
        PlaceProgrammingCells();
        break;
      case OperationStep::Verify: Label(" Verify ", 1); break;
      default: break;
    }
    return cells_;
  }

  void StepEnded(OperationStep step, const OperationResult& result) override {
    if (step == OperationStep::Protect) {
      WriteText(" Protect Ok...");
      return;
    }
    if (step == OperationStep::BlankCheck) CursorOn();
    GotoXY(resultX_, resultY_);
    SetTextColor(White);
    if (result.ok) {
      WriteText(step == OperationStep::BlankCheck    ? " Ok...             "
                : step == OperationStep::Programming ? " Ok...            "
                                                     : " Ok...          ");
      WriteLineEnd();
    } else if (step == OperationStep::BlankCheck) {
      StepFailed(" error...          ");
    } else if (result.counterWrapped) {
      std::string text = " ";  // appended: GCC 12's -Wrestrict misreads " " + ... in Release
      text += ProgrammedBelowWrap(range_);
      text += " only   ";
      StepFailed(text);
      WriteLooksLikeZ86E04();
    } else {
      StepFailed(" error at " + WordToHex(static_cast<uint16_t>(result.address)) + "    ");
    }
  }

 private:
  // The step's label; its result goes `back` columns left of the label's end.
  void Label(std::string_view label, int back) {
    WriteText(label);
    resultX_ = WhereX() - back;
    resultY_ = WhereY();
    SetTextColor(Yellow);
  }
  const OperationRange& range_;
  int resultX_ = 0, resultY_ = 0;
  ScreenSink cells_;
};

}  // namespace

void AutoProgram(DeviceContext& context, const OperationRange& range) {
  Adapter& adapter = context.adapter;
  ResetPulseTelemetry(adapter);
  ChipOperation operation = BeginOperation(context.journal, adapter, "auto", range);
  AutoSteps view(range);
  const OperationResult result =
      RunOperation(adapter, {OperationKind::Auto, range, context.buffer.DataBuffer}, view);
  NoteResult(operation, result);
  JournalOperation(context.journal, adapter, operation);
  WaitForKey();
  CursorOff();
  ClearRows(4, "                               ");
}

void ProgramDialog(DeviceContext& context) {
  KeepDialogRange(context.settings,
                  RunOperationDialog({"   PROGRAM   ", context.records.ProgramDialogItems, 21, 5,
                                      6, ProgramAction},
                                     DialogRange(context.settings), context));
}
