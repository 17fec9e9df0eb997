// The program: start-up, the adapter search, the fixed screen and the main loop until Quit.
#pragma once

void ProgramMain();
