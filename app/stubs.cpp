// Temporary stand-ins until each piece lands; every helper removes its own lines.
#include <cstdlib>
#include "app/main_loop.h"
#include "app/pulldowns.h"
void ProgramMain() {}
void DeviceMenu(int16_t& move) { move = 0; }
void FileMenu(int16_t& move) { move = 0; }
void HexEditor(int16_t&) {}
void SetupMenu(int16_t& move) { move = 0; }
