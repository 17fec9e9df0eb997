// Loading the input file of a batch command into the buffer with the program's own readers,
// after a strict pass over the file: a record with a bad checksum, a record the readers
// cannot take as it stands, data outside the device, or a file with no data at all refuses
// the file before anything reaches the chip.
#pragma once
#include <string>

#include "batch/batch_command_line.h"

// Text files load at their record addresses; a binary file from buffer index --at on, so
// that its first byte goes to device address START. The file read is `path` (standard
// input's copy when the line's file is "-"); the messages name the line's file. False with
// `problem` set to "FILE:LINE: reason" (or "FILE: reason").
bool LoadStrictly(const BatchLine& line, const std::string& path, std::string& problem);
