#include "app/main_loop.h"
#include "launch/entry.h"

int main(int argc, char** argv) { return RunPlatform(argc, argv, ProgramMain); }
