// Control lines and power states at the device socket. Each operation is a read-modify-write
// of a LatchImage bit followed by WriteLatch of the whole shadow byte. Levels are nominal
// volts: supply 5 or 6, programming voltage 12, mode and option lines 0, 5 or 12.
#pragma once
#include <cstdint>

void SetSocketPower(bool on);
void SetVccLevel(int level);
void SetVppLevel(int level);
void SetVpp(bool on);
void SetProgramLine(int level);
void SetOutputEnable(int level);
void SetOptionLine(int level);
void SetModeLine(int level);
void DataDriveOn();
void DataDriveOff();
void ReadPathOn();
void ReadPathOff();
void ClearAddress();
void ClockAddress(int16_t count);  // 2 ms after each pulse
void EnterReadMode(int16_t start);
void ParkLines();
void AdapterStartup();
void AdapterShutdown();
