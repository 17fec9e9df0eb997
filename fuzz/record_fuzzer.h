// The body shared by the record fuzzers: the input is a text file read line by line (its
// bytes handed out in chunks of a size taken from the input, so that line ends fall across
// block boundaries) and every line goes to the record parser, as a load does.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "buffer/intel_hex.h"
#include "buffer/load_state.h"
#include "buffer/record_check.h"
#include "buffer/text_file.h"

namespace record_fuzz {

inline std::vector<Text> ReadLines(const uint8_t* data, std::size_t size, std::size_t chunk) {
  std::size_t given = 0;
  TextFile text;
  OpenTextSource(text, [&](std::span<uint8_t> block, std::size_t& count) -> uint8_t {
    count = std::min({chunk, block.size(), size - given});
    if (count > 0) std::memcpy(block.data(), data + given, count);
    given += count;
    return 0;
  });
  std::vector<Text> lines;
  Text line;
  while (!TextFileAtEnd(text)) {
    ReadTextLine(text, line);
    // A line never holds its line end or Ctrl-Z and never passes the length limit.
    if (line.size() > MaxTextLength || line.find_first_of("\r\n\x1A") != Text::npos) std::abort();
    lines.push_back(line);
  }
  return lines;
}

using RecordChecker = RecordCheck (*)(std::string_view line, uint16_t deviceTop);

// Input: 4 bytes of offset, 1 byte of chunk size, then the file. A line that the strict
// check accepts must load without a stop when no offset moves it.
inline int FuzzRecords(const uint8_t* data, std::size_t size, RecordParser parse,
                       RecordChecker check) {
  if (size < 5) return 0;
  int32_t offset = 0;
  std::memcpy(&offset, data, sizeof offset);
  const std::size_t chunk = data[4] % 64 + 1;
  data += 5;
  size -= 5;
  const std::vector<Text> lines = ReadLines(data, size, chunk);
  // However the bytes arrive, the lines are the same.
  if (lines != ReadLines(data, size, DosBlockSize)) std::abort();
  BufferState buffer;  // the load's own image and state
  LoadState loading;
  loading.LoadOffset = offset;
  for (const Text& line : lines) {
    if (line.empty()) continue;
    loading.LoadAbort = false;  // every line is parsed, also after one that stops a load
    const bool accepted = check(line, 0x7FF).problem.empty();
    parse(line, LoadTarget{buffer, loading});
    if (accepted && offset == 0 && loading.LoadAbort) std::abort();
  }
  return 0;
}

}  // namespace record_fuzz
