// Running the user's command interpreter: the login shell from the password database
// (/bin/sh when there is none); no environment variable is consulted. Waits until it ends.
// With `nullInput` its standard input is the null device (headless runs).
#pragma once

void RunUserShell(bool nullInput);

// The program's way in: the current backend runs the interpreter, handing the terminal
// over around it where there is one.
void RunCommandInterpreter();
