// Control lines and power states at the device socket. Each operation is a read-modify-write
// of a LatchImage bit followed by WriteLatch of the whole shadow byte. Levels are nominal
// volts: supply 5 or 6, programming voltage 12, mode and option lines 0, 5 or 12.
#pragma once
#include <cstdint>

struct Adapter;  // adapter/adapter.h

void SetSocketPower(Adapter& adapter, bool on);
void SetVccLevel(Adapter& adapter, int level);
void SetVppLevel(Adapter& adapter, int level);
void SetVpp(Adapter& adapter, bool on);
void SetProgramLine(Adapter& adapter, int level);
void SetOutputEnable(Adapter& adapter, int level);
void SetOptionLine(Adapter& adapter, int level);
void SetModeLine(Adapter& adapter, int level);
void DataDriveOn(Adapter& adapter);
void DataDriveOff(Adapter& adapter);
void ReadPathOn(Adapter& adapter);
void ReadPathOff(Adapter& adapter);
void ClearAddress(Adapter& adapter);
void ClockAddress(Adapter& adapter, int16_t count);  // 2 ms after each pulse
void EnterReadMode(Adapter& adapter, int16_t start);
void ParkLines(Adapter& adapter);
void AdapterStartup(Adapter& adapter);
void AdapterShutdown(Adapter& adapter);
