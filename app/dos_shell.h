#pragma once

void DosShell();  // the command interpreter, with the screen saved and restored around it
