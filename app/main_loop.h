// The program: start-up, the adapter search, the fixed screen and the main loop until Quit.
#pragma once

struct AppContext;
struct Program;
// The full screen over `context`, from start-up to Quit.
void RunFullScreen(AppContext& context);
// The same over a run's state (app/program_state.h), as the start-up code hands it: the
// program's entry.
void ProgramMain(Program& program);
