#include "app/main_loop.h"
#include "batch/batch_command_line.h"
#include "launch/entry.h"

int main(int argc, char** argv) {
  if (argc > 1 && IsBatchCommand(argv[1])) return RunBatchPlatform(argc, argv);
  return RunPlatform(argc, argv, ProgramMain);
}
