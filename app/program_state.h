// Every piece of global state the program keeps, back to its start values at once. Tests
// call this before each run; the program's start-up sets the same values itself.
#pragma once

void ResetProgramState();
