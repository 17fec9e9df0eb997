// Ctrl-Z (SIGTSTP) at the terminal, and SIGTSTP, SIGTTIN or SIGTTOU sent to any run.
// Stopping the program where it stands could freeze the adapter in the middle of a chip
// sequence, the programming voltage on and perhaps a program pulse running, for as long as
// the program stays stopped. So the signal only notes the request, and the backend's key
// wait, where no sequence runs and the adapter is parked, suspends the program.
#pragma once

// Takes the three signals over. Done before the curses screen opens, so that curses leaves
// them alone.
void InstallSuspendRequest();
// Gives them their dispositions from before InstallSuspendRequest back.
void RestoreSuspendSignal();

bool SuspendRequested();
// Drops a request made meanwhile (a Ctrl-Z that belonged to the shell the program ran).
void ForgetSuspendRequest();
// Stops the program with the signal that asked for it and returns when it is continued;
// the request is then done. The caller hands the terminal back before and takes it again after.
void SuspendNow();
