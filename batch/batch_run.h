// One batch command on the installed PC: the input file loaded strictly, the serial number
// taken, the start-up and the adapter search of the full screen, then the same chip
// sequences as the dialogs, the adapter shut down as at Quit, and the result on standard
// output (one line, or one JSON object) and in the journal.
#pragma once
#include <functional>
#include <string>

#include "batch/batch_command_line.h"
#include "buffer/load_state.h"
#include "device/operation_runner.h"

// The exit status: 0 success, 1 the chip operation failed, 3 no adapter answered, 4 a file
// could not be read, parsed or written, 5 no port to drive. A stop by signal unwinds as
// ProgramEnded (after the emergency stop), with the journal line written first.
// `keepChip`, when given, keeps the chip's image (the simulator's chip file) before the
// result is said: a chip whose image could not be kept fails at step "chip file" with 4.
// The chip operation runs on the context's adapter and journal, the file is loaded into and
// the chip read into `target`'s buffer (the journal's, whose bytes its line sums).
int RunBatch(OperationContext& context, LoadTarget target, const BatchLine& line,
             const std::function<bool(std::string& error)>& keepChip = nullptr);
