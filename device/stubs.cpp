// Temporary stand-in until the device menu lands.
#include "app/pulldowns.h"
void DeviceMenu(int16_t& move) { move = 0; }
