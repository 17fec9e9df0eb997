// z8prog check FILE: the file loaded as program would load it, with no port and no chip:
// the strict loader's verdict, then the range, byte count, checksum and SHA-256 that
// program would journal, as one line (or one JSON object) on standard output.
#pragma once

#include "batch/batch_command_line.h"
#include "buffer/load_state.h"

// The exit status: 0 the file would be programmed; 2 a --serial number would take the
// place of the file's data; 4 the file could not be read or parsed (the loader's message on
// standard error), or standard output could not take the result. The file is loaded into
// `target`.
int RunCheck(const BatchLine& line, LoadTarget target);
