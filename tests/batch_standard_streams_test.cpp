// "-" as a command's file: read writes the chosen format to standard output and its result
// to standard error; verify, program and auto read the file from standard input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "buffer/record_writer.h"
#include "tests/device_fixture.h"
#include "tests/headless_run.h"

namespace {

using device_test::BlankImage;
using device_test::ChipFile;
using device_test::Image;

// Byte i is i * 7 + 3 cut to eight bits: 03, 0A, 11, 18 and so on. As 7 is odd, 256 neighbouring
// bytes all differ before the run repeats, so data taken from a nearby wrong address does not
// match.
Image Pattern(size_t count) {
  Image bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  return bytes;
}

// Built from iterators and not from a C string, so that a zero byte in the data does not end the
// text.
std::string Text(const Image& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::vector<std::string> On(std::vector<std::string> args, const ChipFile& chip) {
  args.insert(args.end(), {"--sim", "--sim-chip", chip.Path()});
  return args;
}

TEST(BatchStandardStreams, ReadDashWritesTheDataToStandardOutputAndTheResultToStandardError) {
  const Image image = Pattern(2048);
  ChipFile chip(image);
  // Ranges are hexadecimal and include both ends: 10-13 is four bytes, hence the end iterator at
  // 0x14 below.
  const ProcessRun binary = RunBinary(On({"read", "-", "--format", "bin", "--range", "10-13"}, chip));
  EXPECT_EQ(binary.status, 0) << binary.err;
  EXPECT_EQ(binary.out, Text(Image(image.begin() + 0x10, image.begin() + 0x14)));
  EXPECT_EQ(binary.err.rfind("read: ok, 4 bytes, checksum ", 0), 0u) << binary.err;

  // The text formats are the program's own, and so is a JSON result, on standard error.
  const ProcessRun hex = RunBinary(On({"read", "-", "--format=ihex", "--range", "0-F", "--json"}, chip));
  EXPECT_EQ(hex.status, 0) << hex.err;
  EXPECT_EQ(hex.out, IntelHexText(Image(image.begin(), image.begin() + 16), 0));
  // parse takes the whole of standard error and throws on anything beside the JSON, so a stray
  // message there fails the test too.
  EXPECT_EQ(nlohmann::json::parse(hex.err)["result"], "ok");
}

// Standard output on a full device: the data could not be written, and the result says so.
void OutputToAFullDevice() {
  // /dev/full can be opened for writing but fails writes for want of space, so the error comes
  // when the data is written and not before.
  const int full = open("/dev/full", O_WRONLY);
  if (full >= 0) dup2(full, STDOUT_FILENO);
}

TEST(BatchStandardStreams, AStandardOutputThatTakesNothingFailsTheRead) {
  ChipFile chip;
  const ProcessRun run =
      RunBinary(On({"read", "-", "--format", "bin"}, chip), {}, OutputToAFullDevice);
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.err.rfind("z8prog: standard output: could not be written\n"
                          "read: failed at write, 2048 bytes", 0),
            0u)
      << run.err;
}

TEST(BatchStandardStreams, VerifyProgramAndAutoReadTheFileFromStandardInput) {
  const Image bytes = Pattern(16);
  // Sixteen pattern bytes, then erased cells to the end. Program without a range covers the whole
  // device, which is why its result counts 2048 bytes for a 16-byte input.
  Image programmed = BlankImage();
  std::copy(bytes.begin(), bytes.end(), programmed.begin());
  struct Case {
    std::vector<std::string> args;
    Image before, after;
    std::string input;
    std::string result;
  };
  const Case cases[] = {
      {{"program", "-", "--format", "ihex"}, BlankImage(), programmed, IntelHexText(bytes, 0),
       "program: ok, 2048 bytes"},
      {{"verify", "-", "--format", "srec", "--range", "0-F"}, programmed, programmed,
       SRecordText(bytes, 0), "verify: ok, 16 bytes"},
      {{"verify", "-", "--format", "bin", "--range", "0-F"}, BlankImage(), BlankImage(),
       Text(bytes), "verify: failed at verify, address 0000"},
      {{"auto", "-", "--format", "bin"}, BlankImage(), Pattern(2048), Text(Pattern(2048)),
       "auto: ok, 2048 bytes"},
  };
  for (const Case& c : cases) {
    ChipFile chip(c.before);
    const ProcessRun run = RunBinary(On(c.args, chip), c.input);
    SCOPED_TRACE(c.args[0] + " " + c.args[3]);
    EXPECT_EQ(run.out.rfind(c.result, 0), 0u) << run.out << run.err;
    // The verify cases have the same image before and after, so this also shows that verify
    // changed nothing, whether it passed or failed.
    EXPECT_EQ(chip.Memory(), c.after);
  }
}

TEST(BatchStandardStreams, AFaultyStandardInputIsNamedAndNothingReachesTheChip) {
  // The record's bytes 03 00 30 00 02 33 7A add up to E2h, so the matching checksum is 1Eh; the 1F
  // here is one off.
  const std::pair<std::string, std::string> inputs[] = {
      {":0300300002337A1F\r\n:00000001FF\r\n", "z8prog: standard input:1: bad checksum"},
      {"", "z8prog: standard input: holds no data"},
  };
  for (const auto& [input, message] : inputs) {
    ChipFile chip;
    const ProcessRun run = RunBinary(On({"program", "-", "--format", "ihex"}, chip), input);
    EXPECT_EQ(run.status, 4) << run.err;
    EXPECT_EQ(run.err.rfind(message, 0), 0u) << run.err;
    EXPECT_EQ(run.out.rfind("program: failed at load", 0), 0u) << run.out;
    EXPECT_EQ(chip.Memory(), BlankImage());
  }
}

}  // namespace
