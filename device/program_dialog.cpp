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
#include "device/failed_byte.h"
#include "screen/text_colours.h"
#include "device/burn_journal.h"
#include "device/device_dialogs.h"
#include "device/device_keys.h"
#include "device/device_records.h"
#include "device/operation_dialog.h"
#include "device/screen_progress.h"
#include "platform/console.h"
#include "platform/port_io.h"
#include "screen/hex_text.h"
#include "screen/primitives.h"

namespace {

constexpr uint16_t AutoProgramItem = 4;
constexpr uint16_t ResultRow = 9;  // first row of the results
constexpr uint16_t RangeErrorColumn = 15;

SequenceResult ProgramTheRange(Adapter& adapter, const OperationRange& range,
                               const BufferState& buffer) {
  return ProgramOnScreen(adapter, SequenceRange(range), buffer.DataBuffer);
}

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

// A wrapped counter: the step and address the journal and batch mode name.
void NoteWrappedCounter(ChipOperation& operation, int16_t result) {
  operation.step = "device type";
  operation.address = result;
}

SequenceResult VerifyTheRange(Adapter& adapter, const OperationRange& range,
                              const BufferState& buffer) {
  return VerifyRange(adapter, SequenceRange(range), buffer.DataBuffer, ScreenProgress());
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

// " Program": programming and, when it succeeded, verification of the range.
void ProgramAndVerify(Adapter& adapter, const OperationRange& range, const BufferState& buffer) {
  bool wrapped = false;
  if (!RangeAccepted(range, BufferSide::Whole)) {
    GotoXY(RangeErrorColumn, WhereY());
    ShowRangeError();
  } else {
    ResetPulseTelemetry(adapter);
    ChipOperation operation = BeginOperation(adapter, "program", range);
    const SequenceResult programmed = ProgramTheRange(adapter, range, buffer);
    const int16_t result = programmed.address;
    wrapped = programmed.counterWrapped;
    GotoXY(1, WhereY() + 2);
    if (wrapped) {
      NoteWrappedCounter(operation, result);
      NoteFailedByte(operation, programmed.mismatch);
      JournalOperation(adapter, operation);
      SetTextColor(Red);
      WriteText(" Programmed " + ProgrammedBelowWrap(range) + " only");
      WriteLineEnd();
      WriteLooksLikeZ86E04();
      WriteChar(BellChar);
      WriteChar(BellChar);
      CursorOn();
    } else if (!programmed.ok) {
      operation.step = "programming";
      operation.address = result;
      NoteFailedByte(operation, programmed.mismatch);
      JournalOperation(adapter, operation);
      SetTextColor(Red);
      WriteText(" Programming error ");
      WriteAddress(result);
      WriteText(" ");
      WriteChar(BellChar);
      WriteChar(BellChar);
      CursorOn();
    } else {
      SetTextColor(White);
      WriteText(" Programming Ok...");
      WriteChar(BellChar);
      WriteLineEnd();
      WriteText(" Verify      ");
      const int resultX = WhereX() - 5, resultY = WhereY();
      SetTextColor(Yellow);
      const SequenceResult verify = VerifyTheRange(adapter, range, buffer);
      operation.ok = verify.ok;
      operation.step = "verify";
      operation.address = verify.address;
      NoteFailedByte(operation, verify.mismatch);
      JournalOperation(adapter, operation);
      GotoXY(resultX, resultY);
      SetTextColor(White);
      if (verify.ok) {
        WriteText("Ok                     ");
      } else {
        WriteText(" error at ");
        WriteAddress(verify.address);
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
    ProgramAndVerify(adapter, range, context.buffer);
    return;
  }
  if (!RangeAccepted(range, BufferSide::Whole)) {
    GotoXY(RangeErrorColumn, WhereY());
    ShowRangeError();
    WaitForKey();
    return;
  }
  AutoProgram(adapter, range, context.buffer);
}

// A failed step of AutoProgram: its message from the remembered position, a bell, a line end.
void StepFailed(std::string_view text) {
  WriteText(text);
  WriteChar(BellChar);
  WriteLineEnd();
}

// A step of AutoProgram: its label, the sequence with its cells in yellow, then, from `back`
// columns left of the label's end, the result in white: `okText` and a line end, or the
// failure text that `run` returns (empty on success).
template <typename Run>
bool AutoStep(std::string_view label, int back, std::string_view okText, Run run) {
  WriteText(label);
  const int resultX = WhereX() - back, resultY = WhereY();
  SetTextColor(Yellow);
  const std::string failure = run();
  GotoXY(resultX, resultY);
  SetTextColor(White);
  if (!failure.empty()) {
    StepFailed(failure);
    return false;
  }
  WriteText(okText);
  WriteLineEnd();
  return true;
}

// " error at 0123    ": a failing address in `operation` and on the screen.
std::string FailedAt(ChipOperation& operation, const char* step, int16_t address) {
  operation.step = step;
  operation.address = address;
  return " error at " + WordToHex(static_cast<uint16_t>(address)) + "    ";
}

// The steps of AutoProgram; each returns false when the run stops there, naming itself and
// the failing address in `operation`.
bool BlankCheckStep(Adapter& adapter, ChipOperation& operation, ByteMismatch& mismatch,
                    const OperationRange& range) {
  GotoXY(1, WhereY() + 3);
  SetTextColor(White);
  return AutoStep(" Blank check  ", 2, " Ok...             ", [&]() -> std::string {
    const SequenceResult scan = BlankScan(adapter, range.deviceTop, ScreenProgress());
    CursorOn();
    mismatch = scan.mismatch;
    if (scan.ok) return "";
    operation.step = "blank check";
    operation.address = scan.address;
    return " error...          ";
  });
}

bool ProgrammingStep(Adapter& adapter, ChipOperation& operation, ByteMismatch& mismatch,
                     const OperationRange& range, const BufferState& buffer) {
  bool wrapped = false;
  const bool ok = AutoStep(" Programming ", 1, " Ok...            ", [&]() -> std::string {
    const SequenceResult programmed = ProgramTheRange(adapter, range, buffer);
    const int16_t result = programmed.address;
    wrapped = programmed.counterWrapped;
    mismatch = programmed.mismatch;
    if (wrapped) {
      NoteWrappedCounter(operation, result);
      std::string text = " ";  // appended: GCC 12's -Wrestrict misreads " " + ... in Release
      text += ProgrammedBelowWrap(range);
      text += " only   ";
      return text;
    }
    return programmed.ok ? "" : FailedAt(operation, "programming", result);
  });
  if (wrapped) WriteLooksLikeZ86E04();
  return ok;
}

bool VerifyStep(Adapter& adapter, ChipOperation& operation, ByteMismatch& mismatch,
                const OperationRange& range, const BufferState& buffer) {
  return AutoStep(" Verify ", 1, " Ok...          ", [&]() -> std::string {
    const SequenceResult verify = VerifyTheRange(adapter, range, buffer);
    mismatch = verify.mismatch;
    return verify.ok ? "" : FailedAt(operation, "verify", verify.address);
  });
}

}  // namespace

void AutoProgram(Adapter& adapter, const OperationRange& range, const BufferState& buffer) {
  ResetPulseTelemetry(adapter);
  ChipOperation operation = BeginOperation(adapter, "auto", range);
  ByteMismatch mismatch;  // of the last step run
  if (BlankCheckStep(adapter, operation, mismatch, range) &&
      ProgrammingStep(adapter, operation, mismatch, range, buffer) &&
      VerifyStep(adapter, operation, mismatch, range, buffer)) {
    ProgramProtect(adapter);
    operation.ok = true;
    WriteText(" Protect Ok...");
  }
  NoteFailedByte(operation, mismatch);
  JournalOperation(adapter, operation);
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
