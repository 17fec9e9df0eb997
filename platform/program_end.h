// Ending the program from anywhere, as DOS's terminate call did: the platform unwinds to
// its entry, restores the terminal and the adapter's safe state as the run requires, and
// exits with `status`.
#pragma once

[[noreturn]] void EndProgram(int status);

// What EndProgram throws; only the platform entry (and tests) catch it.
struct ProgramEnded {
  int status;
};
