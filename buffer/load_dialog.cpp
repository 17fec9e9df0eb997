// The " LOAD FILE " box: file name and offset (or start address) again and again, each
// file read into DataBuffer by the reader that FileType selects.
#include "buffer/load_dialog.h"

#include <cstdint>

#include "buffer/io_error_message.h"
#include "state/settings.h"
#include "buffer/binary_file.h"
#include "buffer/file_box.h"
#include "buffer/intel_hex.h"
#include "buffer/load_state.h"
#include "buffer/srecord.h"
#include "platform/pc/console.h"
#include "platform/pc/dos_file.h"
#include "screen/hex_text.h"
#include "screen/key_codes.h"
#include "screen/line_input.h"
#include "screen/primitives.h"
#include "screen/text_colours.h"

namespace {

void ReadWithFileType(const LoadTarget& target, char fileType, const Text& name, int32_t value,
                      uint8_t& result) {
  switch (fileType) {
    case 'S':
      LoadSRecordFile(target, name, value, result);
      break;
    case 'B':
      LoadBinaryFile(target, name, value, result);
      break;
    default:
      LoadIntelHexFile(target, name, value, result);
      break;
  }
}

}  // namespace

void LoadDialog(BufferState& buffer, LoadState& loading, const Settings& settings) {
  const LoadTarget target{buffer, loading, settings.LoadMethod};
  SaveArea area{};
  DrawFileBox(area, " LOAD FILE ");
  SetWindow(29, 10, 76, 12);

  Text name = " ";
  Text number;
  int32_t value = 0;
  while (!name.empty() && !IsEscText(name)) {
    SetTextBackground(LightGrey);
    ClearWindow();
    loading.LoadAbort = false;
    uint8_t result = 0;
    do {
      DeleteLine();
      WriteText(" FILE NAME :");
      InputLine(name, 36);  // taken as typed: file names differ by case
      if (name.empty() || IsEscText(name)) {
        RemoveFileBox(area);
        SetTextBackground(Blue);
        return;
      }
      SetTextColor(LightCyan);
      WriteText("\r\n");
      WriteText(settings.FileType == 'B' ? " Start Address :" : " Offset    : ");
      SetTextColor(LightCyan);
      InputLine(number, 5);
      if (IsEscText(number)) {
        RemoveFileBox(area);
        return;
      }
      SetTextBackground(LightGrey);
      HexToLong(number, value);

      uint8_t key = 0;  // the key read at a pause; none yet
      do {
        key = 0;
        ReadWithFileType(target, settings.FileType, name, value, result);
        if (result == 0) loading.LastFile = name;
        if (result == DosDriveNotReady) {
          ClearWindow();
          IoErrorMessage(result);
          WriteText(" Strike any key...");
          GetKey(key);
        } else if (loading.LoadAbort) {
          // A stopped load (bad record, buffer end, read error) has written its message.
          WriteText(" Strike any key...");
          GetKey(key);
        }
      } while (result == DosDriveNotReady && key != EscKey);
      if (key == EscKey) {
        name = Text(1, static_cast<char>(EscKey));
        result = 0;
      }
      if (result != 0) {
        WriteText("\n\r");
        IoErrorMessage(result);
        if (result == DosFileNotFound) {
          WriteText("   \"" + name + "\"");
          WriteLineEnd();
        }
      }
    } while (result != 0);
  }
  RemoveFileBox(area);
}
