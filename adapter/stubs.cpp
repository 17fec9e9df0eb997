// Temporary stand-ins until the adapter driver lands.
#include "adapter/emergency_stop.h"
#include "adapter/identification.h"
#include "adapter/latches.h"
#include "adapter/lines.h"
#include "adapter/sequences.h"
// The base is dropped and adapter.PortBase stays as it was, so PortToggle's comparison does not
// move on through this call.
void SelectPort(uint16_t) {}
void WriteLatch(uint8_t, uint8_t) {}
uint8_t ReadDataByte() { return 0xFF; }
void SetSocketPower(bool) {}
void SetVccLevel(int) {}
void SetVppLevel(int) {}
void SetVpp(bool) {}
void SetProgramLine(int) {}
void SetOutputEnable(int) {}
void SetOptionLine(int) {}
void SetModeLine(int) {}
void DataDriveOn() {}
void DataDriveOff() {}
void ReadPathOn() {}
void ReadPathOff() {}
void ClearAddress() {}
void ClockAddress(int16_t) {}
void EnterReadMode(int16_t) {}
void ParkLines() {}
void AdapterStartup() {}
void AdapterShutdown() {}
// A constant false fails both tries of SearchAdapter, so ProgramMain clears AdapterPresent and
// shows its insert prompt.
bool ReadAdapterId() { return false; }
void ProgressCell() {}
void ReadRange(int16_t, int16_t, int16_t) {}
BlankResult BlankScan() { return {0, false}; }
// Returns 0 without comparing anything or touching the shared mismatch and activity records.
int16_t VerifyRange(int16_t, int16_t, int16_t) { return 0; }
bool ProgramByte(uint8_t) { return false; }
int16_t ProgramRange(int16_t, int16_t, int16_t) { return 0; }
void ProgramProtect() {}
void ProgramLowNoise() {}
void AdapterEmergencyStop() {}
