#include "batch/strict_load.h"

#include <array>
#include <cstdint>
#include <vector>

#include "batch/file_problem.h"
#include "buffer/intel_hex.h"
#include "buffer/load_state.h"
#include "buffer/record_check.h"
#include "buffer/srecord.h"
#include "buffer/text_file.h"
#include "device/sha256.h"
#include "platform/pc/input_file.h"
#include "screen/hex_text.h"

namespace {

// Larger than any file of a 2 KB device in any of its formats, by far.
constexpr size_t LargestInput = 16u << 20;

// The text reader over the bytes read.
void OpenBytes(TextFile& text, const std::vector<uint8_t>& bytes) {
  size_t at = 0;
  // The lambda refers to the caller's vector, which must outlive the reader, but keeps its own
  // position, so each call starts again at the first byte. At the end it hands out a count of 0.
  OpenTextSource(text, [&bytes, at](std::span<uint8_t> block, size_t& count) mutable {
    count = std::min(block.size(), bytes.size() - at);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), count, block.begin());
    at += count;
    return uint8_t{0};
  });
}

// Every record checked, and no address given two different values; `covered` gets the
// addresses the records give data.
bool CheckText(const BatchLine& line, const std::string& name, const std::vector<uint8_t>& bytes,
               std::bitset<DataBufferSize>& covered, std::string& problem) {
  std::array<int, DataBufferSize> firstLine{};  // 0: no record gave the address a value
  std::array<uint8_t, DataBufferSize> value{};
  TextFile text;
  OpenBytes(text, bytes);
  int number = 0;
  int dataBytes = 0;
  int endLine = 0;  // the Intel HEX end record's
  Text record;
  while (!TextFileAtEnd(text)) {
    ReadTextLine(text, record);
    ++number;
    if (record.empty()) continue;
    if (endLine != 0) {
      problem = name + ":" + std::to_string(number) + ": a record after the end record (line " +
                std::to_string(endLine) + ")";
      return false;
    }
    const RecordCheck check = line.format == 'S' ? CheckSRecord(record, line.deviceTop)
                                                 : CheckHexRecord(record, line.deviceTop);
    const std::string where = name + ":" + std::to_string(number) + ": ";
    if (!check.problem.empty()) {
      problem = where + check.problem;
      return false;
    }
    for (size_t i = 0; i < check.data.size(); ++i) {
      const size_t address = check.address + i;  // on the device, checked above
      if (firstLine[address] != 0 && value[address] != check.data[i]) {
        problem = where + "address " + WordToHex(static_cast<uint16_t>(address)) +
                  " given twice with different values (first at line " +
                  std::to_string(firstLine[address]) + ")";
        return false;
      }
      if (firstLine[address] == 0) firstLine[address] = number;
      value[address] = check.data[i];
      covered.set(address);
    }
    dataBytes += check.dataBytes;
    if (check.end) endLine = number;
  }
  if (dataBytes == 0) {
    problem = name + ": holds no data";
    return false;
  }
  // A file cut short loses its end record: what is missing after the last line is unknown.
  if (line.format != 'S' && endLine == 0) {
    problem = name + ": no end record (:00000001FF), the file may be cut short";
    return false;
  }
  return true;
}

// The bytes of a binary file that --load selects: all, those at odd or those at even offsets.
std::vector<uint8_t> SelectedBytes(const BatchLine& line, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> selected;
  // For five bytes, method 1 takes offsets 1 and 3, method 2 takes 0, 2 and 4.
  for (size_t i = 0; i < bytes.size(); ++i)
    if (line.loadMethod == 3 || (line.loadMethod == 1) == (i % 2 == 1)) selected.push_back(bytes[i]);
  return selected;
}

// Emptiness is ruled out first, since the size less one would wrap for no bytes at START 0. With
// START 1000 and device top 2047, 1048 bytes just fit and 1049 are refused.
bool CheckBinary(const BatchLine& line, const std::string& name,
                 const std::vector<uint8_t>& selected, std::string& problem) {
  if (selected.empty()) {
    problem = name + ": holds no data";
    return false;
  }
  // The first byte goes to device address START.
  if (line.start + selected.size() - 1 > line.deviceTop) {
    problem = name + ": data outside the device (" + std::to_string(selected.size()) +
              " bytes to load from address " + std::to_string(line.start) + ", the device holds " +
              std::to_string(line.deviceTop + 1) + ")";
    return false;
  }
  return true;
}

}  // namespace

bool LoadStrictly(const BatchLine& line, LoadTarget target, LoadedFile& loaded,
                  std::string& problem) {
  BufferState& buffer = target.buffer;
  LoadState& loading = target.loading;
  const std::string name = line.file == "-" ? "standard input" : line.file;
  loaded = LoadedFile{};
  std::vector<uint8_t> bytes;
  std::string reason;
  if (!ReadInputFile(line.file, LargestInput, bytes, reason)) {
    problem = name + ": " + reason;
    return false;
  }
  loaded.sha256 = Sha256Hex(bytes);
  if (line.format == 'B') {
    const std::vector<uint8_t> selected = SelectedBytes(line, bytes);
    if (!CheckBinary(line, name, selected, problem)) return false;
    for (size_t i = 0; i < selected.size() && line.at + i < DataBufferSize; ++i) {
      buffer.DataBuffer[line.at + i] = selected[i];
      loaded.covered.set(line.at + i);
    }
  } else {
    if (!CheckText(line, name, bytes, loaded.covered, problem)) return false;
    // The program's own record readers, over the same bytes.
    loading.LoadAbort = false;
    loading.LoadOffset = 0;
    const RecordParser parse = line.format == 'S' ? ParseSRecord : ParseHexRecord;
    TextFile text;
    OpenBytes(text, bytes);
    Text record;
    while (!TextFileAtEnd(text) && !loading.LoadAbort) {
      ReadTextLine(text, record);
      if (!record.empty()) parse(record, LoadTarget{buffer, loading});
    }
    if (loading.LoadAbort) {
      problem = name + ": could not be loaded";
      return false;
    }
  }
  loading.LastFile = line.file;
  return true;
}
