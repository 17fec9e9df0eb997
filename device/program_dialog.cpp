// Program: " Program" programs the range from the buffer and verifies it; " Auto Program"
// runs blank check, programming, verification and protect in one go. Results go to
// text-window rows 9 to 12, below the items; nothing ends with a line break on row 12, the
// window's last, so it never scrolls. Under the Z86E08 device type a Z86E04 in the socket
// (its address counter wraps at 0400) stops the programming before 0400 with three lines that
// say so.
#include <string>
#include <string_view>

#include "adapter/pulse_telemetry.h"
#include "adapter/sequences.h"
#include "state/settings.h"
#include "device/burn_journal.h"
#include "device/device_dialogs.h"
#include "device/device_keys.h"
#include "device/device_records.h"
#include "device/operation_dialog.h"
#include "device/text_colours.h"
#include "platform/console.h"
#include "platform/port_io.h"
#include "screen/hex_text.h"
#include "screen/primitives.h"

namespace {

constexpr uint16_t AutoProgramItem = 4;
constexpr uint16_t ResultRow = 9;  // first row of the results
constexpr uint16_t RangeErrorColumn = 15;

int16_t ProgramTheRange(bool& counterWrapped) {
  return ProgramRange(static_cast<int16_t>(settings.StartDevice),
                      static_cast<int16_t>(settings.EndDevice),
                      static_cast<int16_t>(settings.StartBuffer), counterWrapped);
}

// What a wrapped counter leaves programmed: "0000-03FF" for the whole device.
std::string ProgrammedBelowWrap() {
  return WordToHex(settings.StartDevice) + "-" + WordToHex(SmallChipSize - 1);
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

int16_t VerifyTheRange() {
  return VerifyRange(static_cast<int16_t>(settings.StartDevice),
                     static_cast<int16_t>(settings.EndDevice),
                     static_cast<int16_t>(settings.StartBuffer));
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
void ProgramAndVerify() {
  bool wrapped = false;
  if (!RangeAccepted(BufferSide::Whole)) {
    GotoXY(RangeErrorColumn, WhereY());
    ShowRangeError();
  } else {
    ResetPulseTelemetry();
    ChipOperation operation = BeginOperation("program");
    const int16_t result = ProgramTheRange(wrapped);
    GotoXY(1, WhereY() + 2);
    if (wrapped) {
      NoteWrappedCounter(operation, result);
      JournalOperation(operation);
      SetTextColor(Red);
      WriteText(" Programmed " + ProgrammedBelowWrap() + " only");
      WriteLineEnd();
      WriteLooksLikeZ86E04();
      WriteChar(BellChar);
      WriteChar(BellChar);
      CursorOn();
    } else if (!SequenceSucceeded(result)) {
      operation.step = "programming";
      operation.address = result;
      JournalOperation(operation);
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
      const int16_t first = VerifyTheRange();
      operation.ok = SequenceSucceeded(first);
      operation.step = "verify";
      operation.address = first;
      JournalOperation(operation);
      GotoXY(resultX, resultY);
      SetTextColor(White);
      if (SequenceSucceeded(first)) {
        WriteText("Ok                     ");
      } else {
        WriteText(" error at ");
        WriteAddress(first);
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

void ProgramAction(uint16_t item) {
  if (PortWritesQueued(settings.PortBase) && RangeAccepted(BufferSide::Whole)) {
    GotoXY(RangeErrorColumn, WhereY());
    ProgrammingRefusedOnThisPort();
    WaitForKey();
    return;
  }
  if (item != AutoProgramItem) {
    ProgramAndVerify();
    return;
  }
  if (!RangeAccepted(BufferSide::Whole)) {
    GotoXY(RangeErrorColumn, WhereY());
    ShowRangeError();
    WaitForKey();
    return;
  }
  AutoProgram();
}

// A failed step of AutoProgram: its message from the remembered position, a bell, a line end.
void StepFailed(std::string_view text) {
  WriteText(text);
  WriteChar(BellChar);
  WriteLineEnd();
}

// The steps of AutoProgram; each returns false when the run stops there, naming itself and
// the failing address in `operation`.
bool BlankCheckStep(ChipOperation& operation) {
  GotoXY(1, WhereY() + 3);
  SetTextColor(White);
  WriteText(" Blank check  ");
  const int resultX = WhereX() - 2, resultY = WhereY();
  SetTextColor(Yellow);
  const BlankResult scan = BlankScan();
  GotoXY(resultX, resultY);
  CursorOn();
  SetTextColor(White);
  if (!scan.blank) {
    operation.step = "blank check";
    operation.address = scan.next - 1;
    StepFailed(" error...          ");
    return false;
  }
  WriteText(" Ok...             ");
  WriteLineEnd();
  return true;
}

bool ProgrammingStep(ChipOperation& operation) {
  WriteText(" Programming ");
  const int resultX = WhereX() - 1, resultY = WhereY();
  SetTextColor(Yellow);
  bool wrapped = false;
  const int16_t result = ProgramTheRange(wrapped);
  GotoXY(resultX, resultY);
  SetTextColor(White);
  if (wrapped) {
    NoteWrappedCounter(operation, result);
    std::string text = " ";  // appended: GCC 12's -Wrestrict misreads " " + ... in Release
    text += ProgrammedBelowWrap();
    text += " only   ";
    StepFailed(text);
    WriteLooksLikeZ86E04();
    return false;
  }
  if (!SequenceSucceeded(result)) {
    operation.step = "programming";
    operation.address = result;
    StepFailed(" error at " + WordToHex(static_cast<uint16_t>(result)) + "    ");
    return false;
  }
  WriteText(" Ok...            ");
  WriteLineEnd();
  return true;
}

bool VerifyStep(ChipOperation& operation) {
  WriteText(" Verify ");
  const int resultX = WhereX() - 1, resultY = WhereY();
  SetTextColor(Yellow);
  const int16_t first = VerifyTheRange();
  SetTextColor(White);
  GotoXY(resultX, resultY);
  if (!SequenceSucceeded(first)) {
    operation.step = "verify";
    operation.address = first;
    StepFailed(" error at " + WordToHex(static_cast<uint16_t>(first)) + "    ");
    return false;
  }
  WriteText(" Ok...          ");
  WriteLineEnd();
  return true;
}

}  // namespace

void AutoProgram() {
  ResetPulseTelemetry();
  ChipOperation operation = BeginOperation("auto");
  if (BlankCheckStep(operation) && ProgrammingStep(operation) && VerifyStep(operation)) {
    ProgramProtect();
    operation.ok = true;
    WriteText(" Protect Ok...");
  }
  JournalOperation(operation);
  WaitForKey();
  CursorOff();
  ClearRows(4, "                               ");
}

void ProgramDialog() {
  RunOperationDialog({"   PROGRAM   ", deviceRecords.ProgramDialogItems, 21, 5, 6, ProgramAction});
}
