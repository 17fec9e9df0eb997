#include "batch/batch_check.h"

#include <iostream>

#include "batch/one_line.h"
#include "batch/strict_load.h"
#include "buffer/buffer_sum.h"
#include "buffer/data_buffer.h"
#include "device/json_object.h"
#include "platform/system/run_record.h"
#include "screen/hex_text.h"
#include "state/chip_types.h"

namespace {

enum Status { Success = 0, BadCommandLine = 2, FileProblem = 4 };

void Complain(const std::string& message) { std::cerr << "z8prog: " << OneLine(message) << '\n'; }

const char* FormatName(char format) {
  return format == 'H' ? "ihex" : format == 'S' ? "srec" : "bin";
}

// The first buffer index of the serial number's bytes that the file's data reaches; -1:
// none does.
int SerialOverlap(const BatchLine& line, const LoadedFile& loaded) {
  for (int i = 0; i < line.serialBytes; ++i)
    if (loaded.covered.test(line.serialAddress + static_cast<size_t>(i)))
      return line.serialAddress + i;
  return -1;
}

}  // namespace

int RunCheck(const BatchLine& line, LoadTarget target) {
  BufferState& buffer = target.buffer;
  buffer.DataBuffer.fill(0xFF);  // bytes no file reaches are left erased, as program leaves them
  LoadedFile loaded;
  std::string problem;
  int status = Success;
  if (!LoadStrictly(line, target, loaded, problem)) {
    Complain(problem);
    status = FileProblem;
  } else if (const int overlap = line.serial ? SerialOverlap(line, loaded) : -1; overlap >= 0) {
    Complain("--serial: the number's bytes " + WordToHex(line.serialAddress) + "-" +
             WordToHex(static_cast<uint16_t>(line.serialAddress + line.serialBytes - 1)) +
             " overlap the data of " + line.file + " at buffer address " +
             WordToHex(static_cast<uint16_t>(overlap)) + "; choose an address the file leaves free");
    status = BadCommandLine;
  }
  const int bytes = line.end - line.start + 1;
  // The sum program journals, over the buffer side of the range; a serial number's bytes
  // count as erased here, as each chip's own number goes there.
  const uint16_t checksum = BufferSum(buffer.DataBuffer, line.at, line.at + (line.end - line.start));
  const std::string range = WordToHex(line.start) + "-" + WordToHex(line.end);
  std::string text;
  if (line.json) {
    JsonObject fields;
    fields.Add("command", "check");
    fields.Add("result", status == Success ? "ok" : "failed");
    if (status != Success) fields.Add("step", status == BadCommandLine ? "serial" : "load");
    fields.AddName("file", line.file);
    fields.Add("format", FormatName(line.format));
    fields.Add("device", ChipWithTop(line.deviceTop).name);
    if (!loaded.sha256.empty()) fields.Add("sha256", loaded.sha256);
    if (status == Success) {
      fields.Add("range", range);
      fields.Add("buffer_start", WordToHex(line.at));
      fields.Add("bytes", int64_t{bytes});
      fields.Add("checksum", WordToHex(checksum));
    }
    text = fields.Text() + "\n";
  } else if (status == Success) {
    text = "check: ok, " + std::string(FormatName(line.format)) + ", range " + range +
           (line.at != line.start ? " from buffer " + WordToHex(line.at) : "") + ", " +
           std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes") + ", checksum " +
           WordToHex(checksum) + ", sha256 " + loaded.sha256 +
           (line.serial ? ", serial bytes " + WordToHex(line.serialAddress) + "-" +
                              WordToHex(static_cast<uint16_t>(line.serialAddress +
                                                              line.serialBytes - 1)) +
                              " counted erased"
                        : "") +
           "\n";
  } else {
    text = std::string("check: failed at ") + (status == BadCommandLine ? "serial" : "load") + "\n";
  }
  std::string error;
  if (WriteStandardOutput(text, error)) return status;
  Complain("standard output: the result could not be written: " + error);
  return FileProblem;
}
