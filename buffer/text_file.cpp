/*
 * Hands out text line by line from a block buffer that is refilled on demand, from a file or from
 * a caller's function. TextFileAtEnd and ReadTextLine both look ahead through PeekByte, which may
 * refill the block but takes nothing; only ReadTextLine moves the position on. Ctrl-Z is never
 * taken, so once it is reached the text stays ended.
 */
#include "buffer/text_file.h"

#include <utility>

namespace {

// The next byte without taking it, or -1 at the end of the file.
int PeekByte(TextFile& text) {
  if (text.position == text.filled) {
    if (text.exhausted) return -1;
    std::size_t count = 0;
    const uint8_t code = text.source ? text.source(text.block, count)
                                     : DosRead(text.file, text.block, count);
    text.position = 0;
    text.filled = code == 0 ? count : 0;
    if (code != 0) text.ioResult = DosReadError;
    if (code != 0 || count == 0) {
      text.exhausted = true;
      return -1;
    }
  }
  return text.block[text.position];
}

}  // namespace

uint8_t OpenTextFile(TextFile& text, std::string_view name) {
  text = TextFile{};
  return DosOpenRead(name, text.file);
}

void OpenTextSource(TextFile& text, TextSource source) {
  text.source = std::move(source);
  text.position = text.filled = 0;
  text.exhausted = false;
  text.ioResult = 0;
}

bool TextFileAtEnd(TextFile& text) {
  const int next = PeekByte(text);
  return next < 0 || next == CtrlZ;
}

void ReadTextLine(TextFile& text, Text& line) {
  line.clear();
  for (int next = PeekByte(text); next >= 0 && next != CtrlZ; next = PeekByte(text)) {
    ++text.position;
    if (next == '\r') {
      // When CR is the last byte of a block, this look ahead loads the next one, so a CR LF split
      // over two blocks still ends one line.
      if (PeekByte(text) == '\n') ++text.position;
      return;
    }
    if (next == '\n') return;
    // Characters past the limit are taken but dropped, so the next call starts at the next line.
    if (line.size() < MaxTextLength) line.push_back(static_cast<char>(next));
  }
  // A failed read may have cut the line short: nothing of it is handed out.
  if (text.ioResult != 0) line.clear();
}

void CloseTextFile(TextFile& text) {
  DosClose(text.file);
  text.source = nullptr;
}

void ReadRestOfFile(DosInputFile& file, std::vector<uint8_t>& bytes) {
  std::array<uint8_t, DosBlockSize> block{};
  std::size_t got = 0;
  while (DosRead(file, block, got) == 0 && got > 0)
    bytes.insert(bytes.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
}
