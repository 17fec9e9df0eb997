// The program: start-up, the adapter search, the fixed screen and the main loop until Quit.
#pragma once

struct AppContext;
// The full screen over `context`, from start-up to Quit.
void RunFullScreen(AppContext& context);
// The same over the program's state (app/program_state.h): the program's entry.
void ProgramMain();
