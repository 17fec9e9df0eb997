// Temporary stand-ins until the File menu lands.
#include "app/dos_shell.h"
#include "app/pulldowns.h"
void FileMenu(int16_t& move) { move = 0; }
void DosShell() {}
void HexEditor(int16_t&) {}
void FillDialog() {}
