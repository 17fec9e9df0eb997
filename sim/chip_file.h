// The simulated chip's file: a raw memory image (1024 bytes Z86E04, 2048 bytes Z86E08) and
// beside it FILE.options with the two lines "protect=0|1" and "lownoise=0|1".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ChipImage {
  std::vector<uint8_t> memory;
  bool protect = false;
  bool lowNoise = false;
};

std::string OptionsFileName(const std::string& chipFile);

// A missing chip file gives a blank Z86E08 with both option bits 0 (a FILE.options beside a
// missing FILE is ignored). A missing FILE.options beside an existing FILE: both bits 0.
// False with `error` set for an unreadable file, a size other than 1024 or 2048, or an
// options file with any other line.
bool ReadChipFile(const std::string& chipFile, ChipImage& image, std::string& error);
// Writes both files, each atomically (platform/system/atomic_file.h: a temporary file in the same
// folder, fsync, rename; a file shared with other users written in place, keeping its owner,
// group and mode): a write cut short (a full disk, a file size limit) leaves the old file
// whole. A file reached through a symbolic link is written where the link points. False with
// `error` naming the file and the reason.
bool WriteChipFile(const std::string& chipFile, const ChipImage& image, std::string& error);

// False with `error` set when the chip file's folder is missing or cannot take the file.
bool CheckChipFileFolder(const std::string& chipFile, std::string& error);

// The options file's text for the two bits; its length.
inline constexpr size_t OptionsTextSize = 32;
size_t FormatOptions(bool protect, bool lowNoise, char (&text)[OptionsTextSize]);

// The write-back of the crash path: every name resolved beforehand, so that Write only makes
// system calls and may run in a signal handler.
struct CrashWriteBack {
  explicit CrashWriteBack(const std::string& chipFile);
  void Write(const uint8_t* memory, size_t size, bool protect, bool lowNoise) const;
  std::string file, optionsFile;
};
