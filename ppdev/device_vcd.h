// The device-side VCD (Z8PPDEV_VCD=FILE): the pins of the emulated ports as the device saw
// them, in the form of --vcd (scopes port and adapter), on the real clock from the machine's
// start (PinRecorder::RealClockTime). It gathers in memory and goes to
// the file while no program pulse runs, and at the process's end.
#pragma once
#include <cstdint>

// Opens the file Z8PPDEV_VCD names, if any; false when it cannot be created.
bool OpenDeviceVcd();
// `port` 0 to 2, `offset` 0 data, 1 status, 2 control; `value` as written or read.
void DeviceVcdAccess(int port, int offset, uint8_t value);
void CloseDeviceVcd();
