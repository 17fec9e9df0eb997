// Reading a text file line by line, as DOS text files are read: CR, CR LF and a lone LF
// end a line; Ctrl-Z (1Ah) ends the file; of a longer line only the first 255 characters
// count and the rest is skipped.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/pc/dos_file.h"
#include "screen/text.h"

inline constexpr uint8_t CtrlZ = 0x1A;

// Where a text file's bytes come from: fills `block` and sets `count` (0 at the end of the
// file); returns the DOS code of the read.
using TextSource = std::function<uint8_t(std::span<uint8_t> block, std::size_t& count)>;

struct TextFile {
  DosInputFile file;
  TextSource source;         // when set, read in place of `file`
  std::array<uint8_t, DosBlockSize> block{};
  std::size_t position = 0;  // next unread byte of `block`
  std::size_t filled = 0;    // bytes of `block` holding file data
  bool exhausted = false;    // the source has nothing more (or failed)
  uint8_t ioResult = 0;      // 100 once a read failed; the file then reads as ended
};

// Opens the named file for reading (the DOS code of the open).
uint8_t OpenTextFile(TextFile& text, std::string_view name);
// Reads the text from `source` instead of a file.
void OpenTextSource(TextFile& text, TextSource source);
// True at the end of the file: no byte left, Ctrl-Z next, or a failed read.
bool TextFileAtEnd(TextFile& text);
// The next line without its line end, at most 255 characters; empty when a failed read
// came before its end.
void ReadTextLine(TextFile& text, Text& line);
void CloseTextFile(TextFile& text);

// Reads what is left of `file` onto `bytes`, so that a load that stopped early can still
// hash the whole file; stops at a read error.
void ReadRestOfFile(DosInputFile& file, std::vector<uint8_t>& bytes);
