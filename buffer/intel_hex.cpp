#include "buffer/intel_hex.h"

#include <string_view>

#include "buffer/io_error_message.h"
#include "buffer/data_buffer.h"
#include "buffer/load_state.h"
#include "buffer/record_fields.h"
#include "buffer/text_file.h"
#include "platform/pc/console.h"
#include "screen/key_codes.h"

void InvalidFileType(LoadState& loading) {
  WriteText("Invalid file type");
  WriteChar(BellChar);
  loading.LoadAbort = true;
}

void ExceedBufferError(LoadState& loading) {
  WriteText("Exceed buffer error");
  WriteChar(BellChar);
  loading.LoadAbort = true;
}

void LoadTextFile(const LoadTarget& target, const Text& name, int32_t offset, uint8_t& result,
                  RecordParser parse) {
  LoadState& loading = target.loading;
  TextFile text;
  result = OpenTextFile(text, name);
  if (result != 0) return;
  // The bytes as they are read, kept for the journal's hash.
  std::vector<uint8_t> bytes;
  text.source = [&text, &bytes](std::span<uint8_t> block, std::size_t& count) {
    const uint8_t code = DosRead(text.file, block, count);
    bytes.insert(bytes.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(count));
    return code;
  };

  SetTextAttr(GetTextAttr() | 0x80);
  WriteText("\n\r Loading...");
  const int column = WhereX() - 11;
  const int row = WhereY();

  loading.LoadAbort = false;
  loading.LoadOffset = offset;
  Text line;
  while (!TextFileAtEnd(text) && !loading.LoadAbort) {
    ReadTextLine(text, line);
    if (!line.empty()) parse(line, target);
  }
  const bool readFailed = text.ioResult != 0;
  if (readFailed) loading.LoadAbort = true;
  if (!readFailed) ReadRestOfFile(text.file, bytes);  // a stopped load: the hash is the file's
  loading.LastFileBytes = std::move(bytes);
  CloseTextFile(text);

  GotoXY(column, row);
  SetTextAttr(GetTextAttr() & 0x7F);
  if (readFailed) {
    WriteText(" Loading...");
    IoErrorMessage(DosReadError);
  } else if (loading.LoadAbort) {
    WriteText(" Loading...");
    WriteLineEnd();
  } else {
    WriteText(" Loading...  complete       ");
    WriteLineEnd();
  }
  WriteChar(BellChar);
  WriteLineEnd();
}

void LoadIntelHexFile(const LoadTarget& target, const Text& name, int32_t offset, uint8_t& result) {
  LoadTextFile(target, name, offset, result, ParseHexRecord);
}

void ParseHexRecord(const Text& line, const LoadTarget& target) {
  if (line.empty() || line[0] != ':') {
    InvalidFileType(target.loading);
    return;
  }
  RecordFields fields(line, 1);
  const uint8_t count = fields.Byte();
  const uint16_t address = fields.Word();
  const uint8_t type = fields.Byte();
  // End, address and start records carry no bytes of the program.
  if (type != 0) return;
  uint32_t index = (address + static_cast<uint32_t>(target.loading.LoadOffset)) & 0x1FFFF;
  for (int i = 0; i < count; ++i) {
    const uint8_t value = fields.Byte();
    if (index >= DataBufferSize) {
      ExceedBufferError(target.loading);
      return;
    }
    target.buffer.DataBuffer[index] = value;
    ++index;
  }
}
