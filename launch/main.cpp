#include "app/main_loop.h"
#include "batch/batch_command_line.h"
#include "launch/entry.h"
#include "platform/program_end.h"
#include "platform/real_time_right.h"

int main(int argc, char** argv) {
  TakeRealTimeRight();  // first: kept for the group lp, dropped for everyone else
  HoldSignalsToTheEnd();
  if (argc > 1 && IsBatchCommand(argv[1])) return RunBatchPlatform(argc, argv);
  return RunPlatform(argc, argv, ProgramMain);
}
