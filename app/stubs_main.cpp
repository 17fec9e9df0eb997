// Temporary stand-ins until the main loop and Setup land.
#include "app/main_loop.h"
#include "app/pulldowns.h"
void ProgramMain() {}
void SetupMenu(int16_t& move) { move = 0; }
