// libFuzzer target: the simulated chip's file and its options file. The input is split into
// the two files; the reader must take exactly the images of 1024 and 2048 bytes with an
// options file of known lines, and what it took must be written back and read again
// unchanged.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "sim/chip_file.h"

namespace {

const std::string& ChipPath() {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("z8fuzz-chip-" + std::to_string(getpid()))).string();
  return path;
}

// The two files go after every input.
void RemoveFiles() {
  std::error_code ignored;
  std::filesystem::remove(ChipPath(), ignored);
  std::filesystem::remove(OptionsFileName(ChipPath()), ignored);
}

void Write(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

// The options text as the reader must judge it: every line (CR LF or LF) empty or one of
// the four known ones; the last one given for a bit counts.
bool ModelOptions(const std::string& text, bool& protect, bool& lowNoise) {
  protect = lowNoise = false;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line == "protect=0" || line == "protect=1") protect = line.back() == '1';
    else if (line == "lownoise=0" || line == "lownoise=1") lowNoise = line.back() == '1';
    else return false;
  }
  return true;
}

}  // namespace

// Input: 2 bytes giving the length of the options text (0xFFFF: no options file), the
// options text, then the memory image. Images of the two sizes come from short inputs by
// repeating them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  uint16_t optionsLength = 0;
  std::memcpy(&optionsLength, data, 2);
  data += 2, size -= 2;
  const bool hasOptions = optionsLength != 0xFFFF;
  const size_t taken = hasOptions ? std::min<size_t>(optionsLength, size) : 0;
  const std::string options(reinterpret_cast<const char*>(data), taken);
  std::string image(reinterpret_cast<const char*>(data + taken), size - taken);
  // An image beginning with '4' or '8' is stretched to 1024 or 2048 bytes by repeating it.
  if (!image.empty() && (image[0] == '4' || image[0] == '8')) {
    const size_t want = image[0] == '4' ? 1024 : 2048;
    std::string stretched;
    while (stretched.size() < want) stretched += image;
    image = stretched.substr(0, want);
  }
  Write(ChipPath(), image);
  const std::string optionsPath = OptionsFileName(ChipPath());
  std::filesystem::remove(optionsPath);
  if (hasOptions) Write(optionsPath, options);

  ChipImage read;
  std::string error;
  const bool ok = ReadChipFile(ChipPath(), read, error);
  bool protect = false, lowNoise = false;
  const bool optionsOk = !hasOptions || ModelOptions(options, protect, lowNoise);
  const bool expected = (image.size() == 1024 || image.size() == 2048) && optionsOk;
  if (ok != expected) std::abort();
  if (!ok) {
    RemoveFiles();
    if (error.empty() || error.find('\n') != std::string::npos) std::abort();
    return 0;
  }
  if (read.memory != std::vector<uint8_t>(image.begin(), image.end())) std::abort();
  if (read.protect != protect || read.lowNoise != lowNoise) std::abort();

  if (!WriteChipFile(ChipPath(), read, error)) std::abort();
  ChipImage again;
  if (!ReadChipFile(ChipPath(), again, error)) std::abort();
  RemoveFiles();  // nothing is left behind when the fuzzer stops
  if (again.memory != read.memory || again.protect != read.protect ||
      again.lowNoise != read.lowNoise)
    std::abort();
  return 0;
}
