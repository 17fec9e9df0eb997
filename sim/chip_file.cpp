#include "sim/chip_file.h"

#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "sim/simulated_chip.h"

namespace {

bool ReadOptions(const std::string& path, ChipImage& image, std::string& error) {
  std::error_code code;
  if (!std::filesystem::exists(path, code)) return true;
  std::ifstream file(path);
  if (!file) {
    error = "cannot read " + path;
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(file, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const std::string_view text = line;
    const bool value = text.ends_with("=1");
    if (text == "protect=0" || text == "protect=1") {
      image.protect = value;
    } else if (text == "lownoise=0" || text == "lownoise=1") {
      image.lowNoise = value;
    } else {
      error = path + " line " + std::to_string(number) +
              ": expected protect=0|1 or lownoise=0|1";
      return false;
    }
  }
  if (file.bad()) {
    error = "cannot read " + path;
    return false;
  }
  return true;
}

}  // namespace

std::string OptionsFileName(const std::string& chipFile) { return chipFile + ".options"; }

bool ReadChipFile(const std::string& chipFile, ChipImage& image, std::string& error) {
  image = ChipImage{};
  std::error_code code;
  if (!std::filesystem::exists(chipFile, code)) {
    image.memory.assign(Z86E08Size, BlankByte);
    return true;
  }
  std::ifstream file(chipFile, std::ios::binary);
  if (!file || std::filesystem::is_directory(chipFile, code)) {
    error = "cannot read chip file " + chipFile;
    return false;
  }
  // One byte more than the larger chip is enough to tell a wrong size, even of a file that
  // never ends (a device).
  image.memory.resize(Z86E08Size + 1);
  file.read(reinterpret_cast<char*>(image.memory.data()),
            static_cast<std::streamsize>(image.memory.size()));
  if (file.bad()) {
    error = "cannot read chip file " + chipFile;
    return false;
  }
  const size_t size = static_cast<size_t>(file.gcount());
  image.memory.resize(size);
  if (size != Z86E04Size && size != Z86E08Size) {
    error = "chip file " + chipFile + " holds " +
            (size > Z86E08Size ? "more than 2048" : std::to_string(size)) +
            " bytes; a Z86E04 image holds 1024, a Z86E08 image 2048";
    return false;
  }
  return ReadOptions(OptionsFileName(chipFile), image, error);
}

bool WriteChipFile(const std::string& chipFile, const ChipImage& image, std::string& error) {
  {
    std::ofstream file(chipFile, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(image.memory.data()),
               static_cast<std::streamsize>(image.memory.size()));
    file.close();
    if (!file) {
      error = "cannot write chip file " + chipFile;
      return false;
    }
  }
  const std::string optionsFile = OptionsFileName(chipFile);
  std::ofstream options(optionsFile, std::ios::trunc);
  options << "protect=" << (image.protect ? 1 : 0) << '\n'
          << "lownoise=" << (image.lowNoise ? 1 : 0) << '\n';
  options.close();
  if (!options) {
    error = "cannot write " + optionsFile;
    return false;
  }
  return true;
}
