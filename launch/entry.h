// The composition root: reads the command line (which only chooses how the PC is provided),
// builds the PC (terminal or headless, real ports or the simulator), runs the program and
// takes everything down again on every path. Returns the process exit status:
// 0 the program ended by itself, 1 the PC could not be provided or a record (trace,
// snapshots, chip file) could not be written in full, 2 a bad command line, 3 the key script
// was used up, 128 + signal after a stop by signal.
// The run works on `program` (app/program_state.h), which the caller builds; `frontEnd` is
// the program that runs on it (ProgramMain).
#pragma once
#include <functional>

struct Program;

int RunPlatform(int argc, char** argv, Program& program,
                const std::function<void(Program&)>& frontEnd);

// A batch command, `z8prog COMMAND [OPTIONS]`: the same PC without a display, one chip
// operation, its result on standard output. Returns the exit status of batch mode: 0 success,
// 1 the chip operation failed, 2 a bad command line, 3 no adapter answered, 4 a file could
// not be read, parsed or written, 5 the port could not be opened or claimed, 128 + signal.
// The command runs on `program`.
int RunBatchPlatform(int argc, char** argv, Program& program);
