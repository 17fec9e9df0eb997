#include <exception>
#include <iostream>

#include "app/main_loop.h"
#include "app/program_state.h"
#include "batch/batch_command_line.h"
#include "launch/entry.h"
#include "launch/port_guardian.h"
#include "platform/pc/program_end.h"

int main(int argc, char** argv) {
  HoldSignalsToTheEnd();
  try {
    // The run's state, built here for the one run of the process, on the guardian's record in
    // the surviving page. Static: the emergency and crash stops armed on its adapter may come
    // until the process ends.
    static Program program(GuardianRecordInPage());
    if (argc > 1 && IsBatchCommand(argv[1])) return RunBatchPlatform(argc, argv, program);
    return RunPlatform(argc, argv, program, ProgramMain);
  } catch (const std::exception& failure) {
    // The system refused memory or a thread before any chip operation began (a chip
    // operation ends through its own stop): the ports are closed by now.
    std::cerr << "z8prog: the system refused what the program needs to run (" << failure.what()
              << "); under a tight memory limit (ulimit -v) raise it\n";
    return 1;
  }
}
