// Loading the input file of a batch command into the buffer with the program's own readers,
// after a strict pass over the file: a folder or any other file that is not a regular file,
// a record with a bad checksum, a record the readers cannot take as it stands, two records
// that give one address different values, data outside the device, or a file with no data
// at all refuses the file before anything reaches the chip. The file is read once: the
// check, the load and the SHA-256 all see the same bytes.
#pragma once
#include <bitset>
#include <string>

#include "batch/batch_command_line.h"
#include "buffer/data_buffer.h"

struct LoadedFile {
  std::string sha256;                       // of the bytes read
  std::bitset<DataBufferSize> covered;      // the buffer indices the file's data reached
};

// Text files load at their record addresses; a binary file from buffer index --at on, so
// that its first byte goes to device address START. The file read is `path` (standard
// input's copy when the line's file is "-"); the messages name the line's file. False with
// `problem` set to "FILE:LINE: reason" (or "FILE: reason").
bool LoadStrictly(const BatchLine& line, const std::string& path, LoadedFile& loaded,
                  std::string& problem);
