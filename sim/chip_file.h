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
bool WriteChipFile(const std::string& chipFile, const ChipImage& image, std::string& error);
