// libFuzzer target: the whole load path. The input's bytes become a real file, loaded as
// Intel HEX, S-records or binary with an offset and load method from the input; the buffer
// and whether the load stopped are compared with a model of the loading rules written
// apart from the readers (lines split on their own, fields decoded on their own).
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "buffer/binary_file.h"
#include "buffer/data_buffer.h"
#include "buffer/intel_hex.h"
#include "buffer/load_state.h"
#include "buffer/srecord.h"
#include "state/settings.h"

namespace {

constexpr int BufferSize = 2048;
constexpr size_t LongestLine = 255;
constexpr uint8_t Before = 0xA5;  // every buffer byte before the load

using Buffer = std::array<uint8_t, BufferSize>;

struct Outcome {
  Buffer buffer;
  bool stopped = false;
};

// The file's lines as the loaders must see them: the text ends at the first Ctrl-Z; CR,
// LF and CR LF end a line; a line keeps its first 255 characters; empty lines are dropped.
std::vector<std::string> Lines(const std::string& file) {
  const std::string text = file.substr(0, file.find('\x1A'));
  std::vector<std::string> lines;
  std::string line;
  const auto end = [&] {
    if (!line.empty()) lines.push_back(line.substr(0, LongestLine));
    line.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      end();
    } else if (text[i] == '\n') {
      end();
    } else {
      line += text[i];
    }
  }
  end();
  return lines;
}

// The value of the hexadecimal digits among `width` characters from `at` (others count
// for nothing; past the line's end there is nothing).
uint64_t Field(const std::string& line, size_t at, size_t width) {
  uint64_t value = 0;
  for (size_t i = at; i < at + width && i < line.size(); ++i) {
    const char c = line[i];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit >= 0) value = value * 16 + static_cast<uint64_t>(digit);
  }
  return value;
}

// Data bytes from character `at` into the buffer from `index`; false when one falls outside.
bool Store(Buffer& buffer, const std::string& line, size_t at, int64_t index, int64_t count) {
  for (int64_t i = 0; i < count; ++i, ++index) {
    const auto value = static_cast<uint8_t>(Field(line, at + 2 * static_cast<size_t>(i), 2));
    if (index < 0 || index >= BufferSize) return false;
    buffer[static_cast<size_t>(index)] = value;
  }
  return true;
}

Outcome ModelHex(const std::string& file, int32_t offset) {
  Outcome out;
  out.buffer.fill(Before);
  for (const std::string& line : Lines(file)) {
    if (line[0] != ':') return out.stopped = true, out;
    const auto count = static_cast<int64_t>(Field(line, 1, 2));
    const uint64_t address = Field(line, 3, 4);
    if (Field(line, 7, 2) != 0) continue;
    const int64_t index = static_cast<int64_t>((address + static_cast<uint32_t>(offset)) & 0x1FFFF);
    if (!Store(out.buffer, line, 9, index, count)) return out.stopped = true, out;
  }
  return out;
}

Outcome ModelSRecords(const std::string& file, int32_t offset) {
  Outcome out;
  out.buffer.fill(Before);
  for (const std::string& line : Lines(file)) {
    if (line[0] != 'S') return out.stopped = true, out;
    const char type = line.size() > 1 ? line[1] : '\0';
    const auto count = static_cast<int64_t>(Field(line, 2, 2));
    int64_t index = 0, overhead = 0;
    size_t data = 0;
    if (type == '1') {
      index = static_cast<int64_t>((Field(line, 4, 4) + static_cast<uint32_t>(offset)) & 0x1FFFF);
      overhead = 3, data = 8;
    } else if (type == '2') {
      index = static_cast<int64_t>(Field(line, 4, 6)) + offset;
      overhead = 4, data = 10;
    } else if (type == '3') {
      index = static_cast<int64_t>(Field(line, 4, 8)) + offset;
      overhead = 5, data = 12;
    } else {
      continue;
    }
    if (!Store(out.buffer, line, data, index, std::max<int64_t>(count - overhead, 0)))
      return out.stopped = true, out;
  }
  return out;
}

// Binary: the bytes that the method selects (1 odd, 2 even file offsets, 3 all) go to
// consecutive indexes from `start` until index 2047 is written.
Outcome ModelBinary(const std::string& file, int32_t start, int method) {
  Outcome out;
  out.buffer.fill(Before);
  int64_t index = start;
  if (index < 0 || index >= BufferSize) return out;
  for (size_t k = 0; k < file.size(); ++k) {
    if (method == 1 && k % 2 == 0) continue;
    if (method == 2 && k % 2 == 1) continue;
    out.buffer[static_cast<size_t>(index)] = static_cast<uint8_t>(file[k]);
    if (++index == BufferSize) break;
  }
  return out;
}

// In a folder of its own, so that looking the name up reads no crowded folder; made for
// each input and removed after it, so that nothing is left behind when the fuzzer stops.
const std::filesystem::path& Folder() {
  static const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("z8fuzz-load-" + std::to_string(getpid()));
  return folder;
}
const std::string& FilePath() {
  static const std::string path = (Folder() / "input.dat").string();
  return path;
}

}  // namespace

// Input: kind (0 HEX, 1 S-records, 2 binary), load method, 4 bytes of offset, then the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const int kind = data[0] % 3;
  const int method = data[1] % 3 + 1;
  int32_t offset = 0;
  std::memcpy(&offset, data + 2, sizeof offset);
  // Mostly an offset near the buffer, where the interesting cases are.
  if ((data[1] & 0x80) == 0) offset %= 4096;
  const std::string file(reinterpret_cast<const char*>(data + 6), size - 6);
  std::filesystem::create_directories(Folder());
  {
    std::ofstream out(FilePath(), std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
  }

  BufferState buffer;  // the load's own image and state
  LoadState loading;
  buffer.DataBuffer.fill(Before);
  const LoadTarget target{buffer, loading, static_cast<uint16_t>(method)};
  uint8_t result = 0xFF;
  Outcome model;
  if (kind == 0) {
    LoadIntelHexFile(target, FilePath(), offset, result);
    model = ModelHex(file, offset);
  } else if (kind == 1) {
    LoadSRecordFile(target, FilePath(), offset, result);
    model = ModelSRecords(file, offset);
  } else {
    LoadBinaryFile(target, FilePath(), offset, result);
    model = ModelBinary(file, offset, method);
  }
  std::filesystem::remove_all(Folder());
  if (result != 0) std::abort();  // the file is there and readable
  if (!std::equal(model.buffer.begin(), model.buffer.end(), buffer.DataBuffer.begin())) std::abort();
  if (model.stopped != loading.LoadAbort) std::abort();
  return 0;
}
