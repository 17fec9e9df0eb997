#include "buffer/binary_file.h"

#include <array>
#include <vector>

#include "buffer/io_error_message.h"
#include "buffer/data_buffer.h"
#include "buffer/load_state.h"
#include "buffer/text_file.h"
#include "platform/pc/console.h"
#include "platform/pc/dos_file.h"
#include "screen/key_codes.h"

void LoadBinaryFile(const LoadTarget& target, const Text& name, int32_t start, uint8_t& result) {
  LoadState& loading = target.loading;
  const uint16_t method = target.loadMethod;
  DosInputFile file;
  result = DosOpenRead(name, file);
  if (result != 0) return;
  loading.LoadAbort = false;

  SetTextAttr(GetTextAttr() | 0x80);
  WriteText("\n\r Loading...");
  const int column = WhereX() - 11;
  const int row = WhereY();

  int32_t index = start;
  uint32_t count = 0;  // file bytes read so far: decides odd and even
  bool ended = index < 0 || index >= DataBufferSize;
  bool readFailed = false;
  std::vector<uint8_t> bytes;  // every byte read, kept for the journal's hash
  std::array<uint8_t, DosBlockSize> block{};
  while (!ended) {
    std::size_t got = 0;
    if (DosRead(file, block, got) != 0) {
      readFailed = true;
      break;
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
    for (std::size_t i = 0; i < got && !ended; ++i) {
      const bool selected = method == 3 || (method == 1 && count % 2 == 1) ||
                            (method == 2 && count % 2 == 0);
      if (selected) {
        target.buffer.DataBuffer[static_cast<std::size_t>(index)] = block[i];
        if (index == DataBufferSize - 1)
          ended = true;
        else
          ++index;
      }
      ++count;
    }
  }

  if (!readFailed) ReadRestOfFile(file, bytes);  // the buffer was full: the hash is the file's
  loading.LastFileBytes = std::move(bytes);
  SetTextAttr(GetTextAttr() & 0x7F);
  DosClose(file);
  GotoXY(column, row);
  WriteText(" Loading...");
  if (readFailed) {
    IoErrorMessage(DosReadError);
    loading.LoadAbort = true;
  }
  WriteChar(BellChar);
}
