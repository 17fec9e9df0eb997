#include "sim/chip_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "platform/system/atomic_file.h"
#include "sim/simulated_chip.h"

namespace {

// Lines are applied as they are read, so a repeated option takes its last value, and an error may
// leave `image` partly changed. Empty lines and a CR at the end of a line are accepted, stray
// blanks are not.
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
  // The loop also stops at the normal end of the file; bad() singles out a real read error.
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
  // Opening a FIFO would wait for a writer that may never come.
  const std::filesystem::file_type type = std::filesystem::status(chipFile, code).type();
  if (type == std::filesystem::file_type::fifo || type == std::filesystem::file_type::socket) {
    error = "chip file " + chipFile + " is a FIFO or socket, not a chip image";
    return false;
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

bool CheckChipFileFolder(const std::string& chipFile, std::string& error) {
  const std::string folder = FolderOf(chipFile);
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0) {
    // ENOTDIR means that a part of the path is not a folder, so the folder named cannot exist
    // either.
    error = "--sim-chip " + chipFile + ": the folder " + folder +
            (errno == ENOENT || errno == ENOTDIR ? std::string(" does not exist")
                                                 : ": " + std::string(std::strerror(errno)));
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    error = "--sim-chip " + chipFile + ": " + folder + " is not a folder";
    return false;
  }
  // The write-back creates a file beside it and renames it over the old one.
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    error = "--sim-chip " + chipFile + ": the folder " + folder +
            " cannot be written: " + std::strerror(errno);
    return false;
  }
  return true;
}

// The text is 21 bytes long without a terminating zero, so callers must use the returned length.
size_t FormatOptions(bool protect, bool lowNoise, char (&text)[OptionsTextSize]) {
  constexpr char Pattern[] = "protect=0\nlownoise=0\n";
  static_assert(sizeof Pattern - 1 <= OptionsTextSize);
  std::memcpy(text, Pattern, sizeof Pattern - 1);
  // Offset 8 is the digit after "protect=". That line takes 10 bytes with its newline and
  // "lownoise=" another 9, which puts the second digit at 19. A change to Pattern must move both
  // offsets.
  text[8] = protect ? '1' : '0';
  text[19] = lowNoise ? '1' : '0';
  return sizeof Pattern - 1;
}

bool WriteChipFile(const std::string& chipFile, const ChipImage& image, std::string& error) {
  if (const int failure = WriteFileAtomically(ResolvedPath(chipFile).c_str(), image.memory.data(),
                                              image.memory.size())) {
    error = "the simulated chip could not be written back to " + chipFile + ": " +
            std::strerror(failure) + " (the file keeps its old content)";
    return false;
  }
  const std::string optionsFile = OptionsFileName(chipFile);
  char options[OptionsTextSize];
  const size_t size = FormatOptions(image.protect, image.lowNoise, options);
  if (const int failure = WriteFileAtomically(ResolvedPath(optionsFile).c_str(), options, size)) {
    error = "the simulated chip's option bits could not be written back to " + optionsFile +
            ": " + std::strerror(failure) + " (the file keeps its old content)";
    return false;
  }
  return true;
}

CrashWriteBack::CrashWriteBack(const std::string& chipFile)
    : file(ResolvedPath(chipFile)), optionsFile(ResolvedPath(OptionsFileName(chipFile))) {}

void CrashWriteBack::Write(const uint8_t* memory, size_t size, bool protect, bool lowNoise) const {
  if (WriteFileAtomically(file.c_str(), memory, size) != 0) return;
  char options[OptionsTextSize];
  const size_t length = FormatOptions(protect, lowNoise, options);
  WriteFileAtomically(optionsFile.c_str(), options, length);
}
