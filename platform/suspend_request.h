// Ctrl-Z (SIGTSTP) at the terminal. Stopping the program where it stands could freeze the
// adapter in the middle of a chip sequence, the programming voltage on and perhaps a
// program pulse running, for as long as the program stays stopped. So the signal only
// notes the request, and the terminal's key wait, where no sequence runs and the adapter is
// parked, suspends the program.
#pragma once

// Takes SIGTSTP over. Done before the curses screen opens, so that curses leaves the
// signal alone.
void InstallSuspendRequest();
// Gives SIGTSTP its disposition from before InstallSuspendRequest back.
void RestoreSuspendSignal();

bool SuspendRequested();
// Drops a request made meanwhile (a Ctrl-Z that belonged to the shell the program ran).
void ForgetSuspendRequest();
// Stops the program as Ctrl-Z does and returns when it is continued; the request is
// then done. The caller hands the terminal back before and takes it again after.
void SuspendNow();
