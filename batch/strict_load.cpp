#include "batch/strict_load.h"

#include <array>
#include <cstdint>

#include "batch/file_problem.h"
#include "buffer/binary_file.h"
#include "buffer/intel_hex.h"
#include "buffer/load_state.h"
#include "buffer/record_check.h"
#include "buffer/srecord.h"
#include "buffer/text_file.h"
#include "platform/dos_file.h"
#include "state/settings.h"

namespace {

bool CheckTextFile(const BatchLine& line, const std::string& path, const std::string& name,
                   std::string& problem) {
  TextFile text;
  if (const uint8_t code = OpenTextFile(text, path); code != 0) {
    problem = name + ": " + FileProblemText(code);
    return false;
  }
  int number = 0;
  int dataBytes = 0;
  Text record;
  while (!TextFileAtEnd(text)) {
    ReadTextLine(text, record);
    ++number;
    if (record.empty()) continue;
    const RecordCheck check = line.format == 'S' ? CheckSRecord(record, line.deviceTop)
                                                 : CheckHexRecord(record, line.deviceTop);
    if (!check.problem.empty()) {
      problem = name + ":" + std::to_string(number) + ": " + check.problem;
      CloseTextFile(text);
      return false;
    }
    dataBytes += check.dataBytes;
  }
  const bool readFailed = text.ioResult != 0;
  CloseTextFile(text);
  if (readFailed) {
    problem = name + ":" + std::to_string(number) + ": read error";
    return false;
  }
  if (dataBytes == 0) {
    problem = name + ": holds no data";
    return false;
  }
  return true;
}

bool CheckBinaryFile(const BatchLine& line, const std::string& path, const std::string& name,
                     std::string& problem) {
  DosInputFile file;
  if (const uint8_t code = DosOpenRead(path, file); code != 0) {
    problem = name + ": " + FileProblemText(code);
    return false;
  }
  uint64_t size = 0;
  std::array<uint8_t, DosBlockSize> block{};
  for (;;) {
    size_t got = 0;
    if (DosRead(file, block, got) != 0) {
      DosClose(file);
      problem = name + ": read error";
      return false;
    }
    if (got == 0) break;
    size += got;
  }
  DosClose(file);
  const uint64_t selected = line.loadMethod == 3 ? size : line.loadMethod == 1 ? size / 2
                                                                              : (size + 1) / 2;
  if (selected == 0) {
    problem = name + ": holds no data";
    return false;
  }
  // The first byte goes to device address START.
  if (line.start + selected - 1 > line.deviceTop) {
    problem = name + ": data outside the device (" + std::to_string(selected) +
              " bytes to load from address " + std::to_string(line.start) + ", the device holds " +
              std::to_string(line.deviceTop + 1) + ")";
    return false;
  }
  return true;
}

}  // namespace

bool LoadStrictly(const BatchLine& line, const std::string& path, std::string& problem) {
  const std::string name = line.file == "-" ? "standard input" : line.file;
  const bool checked = line.format == 'B' ? CheckBinaryFile(line, path, name, problem)
                                          : CheckTextFile(line, path, name, problem);
  if (!checked) return false;
  uint8_t result = 0;
  loading.LoadAbort = false;
  switch (line.format) {
    case 'B': LoadBinaryFile(path, line.at, result); break;
    case 'S': LoadSRecordFile(path, 0, result); break;
    default: LoadIntelHexFile(path, 0, result); break;
  }
  if (result != 0 || loading.LoadAbort) {
    problem = name + ": " + (result != 0 ? FileProblemText(result) : "could not be loaded");
    return false;
  }
  loading.LastFile = line.file;
  return true;
}
