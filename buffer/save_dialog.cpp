// The " SAVE to FILE  " box: a range of DataBuffer written to a file as raw bytes, an
// existing file overwritten only when the user says so.
#include "buffer/save_dialog.h"

#include <array>
#include <cstdint>

#include "buffer/io_error_message.h"
#include "buffer/data_buffer.h"
#include "buffer/file_box.h"
#include "buffer/range_error.h"
#include "platform/pc/console.h"
#include "platform/pc/dos_file.h"
#include "screen/hex_text.h"
#include "screen/key_codes.h"
#include "screen/line_input.h"
#include "screen/primitives.h"
#include "screen/text_colours.h"

namespace {

void LeaveSaveDialog(const SaveArea& area) {
  RemoveFileBox(area);
  SetTextBackground(Black);
  SetTextColor(White);
}

// Asks for the range until it is one the buffer holds. False when the user left with Esc.
bool AskRange(const SaveArea& area, int32_t& start, int32_t& end) {
  Text text;
  for (;;) {
    SetTextBackground(LightGrey);
    ClearWindow();
    SetTextColor(LightCyan);
    WriteText(" Start Address : ");
    WriteLineEnd();
    WriteText(" End Address   : ");
    WriteLineEnd();
    GotoXY(20, 1);
    SetTextColor(White);
    InputLine(text, 5);
    if (IsEscText(text)) break;
    HexToLong(text, start);
    GotoXY(20, 2);
    InputLine(text, 5);
    if (IsEscText(text)) break;
    HexToLong(text, end);
    if (start <= end && end < DataBufferSize) return true;
    // A range past the buffer would read beyond it, one backwards would never end.
    if (RangeErrorLeaves(2, 3)) break;
  }
  LeaveSaveDialog(area);
  return false;
}

// The report of a write or commit that failed (`code`): a short write or a full disk as
// such, anything else (a rename refused, ...) by its own message. The file that was there
// before is kept.
void WriteErrorOrDiskFull(const SaveArea& area, uint8_t code) {
  if (code == DosWriteError) {
    WriteText("\r\n  Write Error or Disk Full");
    WriteLineEnd();
  } else {
    WriteText("\r\n");
    IoErrorMessage(code);
  }
  WriteText("  Strike any key...");
  WriteChar(BellChar);
  uint8_t key = 0;
  GetKey(key);
  RemoveFileBox(area);
}

}  // namespace

void SaveDialog(const BufferState& buffer) {
  SaveArea area{};
  DrawFileBox(area, " SAVE to FILE  ");
  SetWindow(29, 10, 76, 12);

  int32_t start = 0;
  int32_t end = 0;
  if (!AskRange(area, start, end)) return;

  SetTextColor(Yellow);
  WriteText("\n\r FILE NAME : ");
  Text name;
  DosOutputFile file;
  uint8_t result = 0;
  uint8_t key = 0;  // the key read at a pause; none yet
  // The name as typed. A missing folder on the way or a folder named asks for the name
  // again below its message, before any question about overwriting.
  for (;;) {
    InputLine(name, 30);
    if (IsEscText(name) || name.empty()) {
      LeaveSaveDialog(area);
      return;
    }
    DosInputFile existing;
    result = DosOpenRead(name, existing);
    DosClose(existing);
    if (result != DosPathNotFound && !DosIsFolder(name)) break;
    ClearWindow();
    IoErrorMessage(result == DosPathNotFound ? DosPathNotFound : DosAccessDenied);
    WriteText(" FILE NAME : ");
  }

  bool opened = true;  // the open for this pass has been made
  do {
    key = 0;
    if (!opened && result != DosWriteProtected) {
      DosInputFile existing;
      result = DosOpenRead(name, existing);
      DosClose(existing);
    }
    opened = false;
    if (result == DosFileNotFound || result == DosWriteProtected ||
        result == DosDriveNotReady) {
      result = DosCreate(name, file);
    } else {
      ClearWindow();
      WriteText(" \"" + name + "\" is exist Over write Y/N :");
      ByteSet yesNo;
      yesNo.set('N');
      yesNo.set('Y');
      uint8_t answer = 0;
      AskKey(answer, yesNo, static_cast<uint8_t>(WhereX()), static_cast<uint8_t>(WhereY()));
      if (answer != 'Y') {
        RemoveFileBox(area);
        return;
      }
      result = DosCreate(name, file);
    }
    if (result != 0 && result != DosFileNotFound) {
      ClearWindow();
      IoErrorMessage(result);
    }
    if (result == DosDriveNotReady) {
      WriteText(" Stricke any key when ready...");
      GetKey(key);
    } else if (result != 0) {
      // Every failure stands until a key is read: after the overwrite question the next
      // pass would ask it again over the message, and a file that cannot be made where the
      // open found none would send the loop round for ever without a key being read.
      WriteText(" Strike any key when ready...");
      GetKey(key);
    }
  } while (result != 0 && key != EscKey);
  if (key == EscKey) {
    RemoveFileBox(area);
    return;
  }

  GotoXY(1, WhereY());
  DeleteLine();
  WriteText(" Writing..." + name);

  std::array<uint8_t, DosBlockSize> block{};
  do {
    std::size_t filled = 0;
    while (filled < block.size() && start <= end)
      block[filled++] = buffer.DataBuffer[static_cast<std::size_t>(start++)];
    std::size_t written = 0;
    DosWrite(file, std::span<const uint8_t>(block.data(), filled), written);
    if (written < filled) {
      DosAbort(file);
      WriteErrorOrDiskFull(area, DosWriteError);
      return;
    }
  } while (start <= end);
  if (const uint8_t committed = DosCommit(file); committed != 0) {
    WriteErrorOrDiskFull(area, committed);
    return;
  }
  LeaveSaveDialog(area);
}
