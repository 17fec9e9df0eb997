// Loading the input file of a batch command into the buffer with the program's own readers,
// after a strict pass over the file: a folder or any other file that is neither a regular
// file nor a pipe, a file whose read fails part-way, a record with a bad checksum, a record the readers cannot take as it stands, two records
// that give one address different values, data outside the device, or a file with no data
// at all, and an Intel HEX file without its end record or with records after it, refuses the
// file before anything reaches the chip. The file is read once: the
// check, the load and the SHA-256 all see the same bytes.
#pragma once
#include <bitset>
#include <string>

#include "batch/batch_command_line.h"
#include "buffer/data_buffer.h"
#include "buffer/load_state.h"

struct LoadedFile {
  std::string sha256;                       // of the bytes read
  std::bitset<DataBufferSize> covered;      // the buffer indices the file's data reached
};

// Text files load at their record addresses; a binary file from buffer index --at on, so
// that its first byte goes to device address START. The file is the line's, by its name
// exactly ("-": standard input). False with `problem` set to "FILE:LINE: reason" (or
// "FILE: reason"). The bytes go to `target`'s buffer; its load state names the file.
bool LoadStrictly(const BatchLine& line, LoadTarget target, LoadedFile& loaded,
                  std::string& problem);
