// A batch command's input file read whole, by the name exactly as the user gave it: no
// DOS-style matching of case or of `\`, which belongs to the full screen's name fields. A
// regular file, or a pipe or FIFO (process substitution, "-" for standard input), read
// once to its end; a folder, a device or a socket is refused before anything is read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads all of `name` ("-": standard input) into `bytes`, at most `limit` bytes. False with
// `reason` set to what failed and the system's reason, without the name: "cannot be
// opened: No such file or directory", "is a folder", "cannot be read: Input/output error",
// "is longer than 16 MiB". A stop signal while it waits for data ends the program as at
// every file block read.
bool ReadInputFile(const std::string& name, std::size_t limit, std::vector<uint8_t>& bytes,
                   std::string& reason);
