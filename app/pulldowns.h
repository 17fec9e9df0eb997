// The pull-downs and full-screen functions the main loop dispatches to. Each returns how it
// was left in `move` (the main loop's BarMove); HexEditor leaves it unchanged.
#pragma once
#include <cstdint>

void DeviceMenu(int16_t& move);
void FileMenu(int16_t& move);
void HexEditor(int16_t& move);
void SetupMenu(int16_t& move);
