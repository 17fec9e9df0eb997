// Standard input as a batch command's input file ("-"). The file readers open files by
// name and read them twice (a strict check, then the load), so standard input, which can be
// read only once, is first copied whole into a temporary file of its own.
#pragma once
#include <cstddef>
#include <string>

inline constexpr std::size_t MaxStandardInputBytes = std::size_t{16} << 20;

// Copies standard input to its end into a new temporary file (under TMPDIR, else /tmp) and
// names it in `path`. False with `error` set (no file left) when it cannot be read or
// written, or holds more than MaxStandardInputBytes. A stop signal while it waits for input
// ends the program as at every file block read.
bool CopyStandardInput(std::string& path, std::string& error);
// Removes the copy; nothing when `path` is empty.
void RemoveStandardInputCopy(std::string& path);
