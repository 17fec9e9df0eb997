#include <exception>
#include <iostream>

#include "app/main_loop.h"
#include "batch/batch_command_line.h"
#include "launch/entry.h"
#include "platform/program_end.h"

int main(int argc, char** argv) {
  HoldSignalsToTheEnd();
  try {
    if (argc > 1 && IsBatchCommand(argv[1])) return RunBatchPlatform(argc, argv);
    return RunPlatform(argc, argv, ProgramMain);
  } catch (const std::exception& failure) {
    // The system refused memory or a thread before any chip operation began (a chip
    // operation ends through its own stop): the ports are closed by now.
    std::cerr << "z8prog: the system refused what the program needs to run (" << failure.what()
              << "); under a tight memory limit (ulimit -v) raise it\n";
    return 1;
  }
}
