// Temporary stand-ins until the platform core lands.
#include <cstdlib>
#include "platform/backend.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/entry.h"
#include "platform/keyboard.h"
#include "platform/port_io.h"
#include "platform/program_end.h"
#include "platform/timing.h"
#include "platform/trace.h"
#include "platform/video.h"
static VideoCells colour, mono;
std::span<uint16_t, ScreenCells> VideoMemory(uint16_t s) { return s == ColourTextSegment ? colour : mono; }
void SetWindow(int, int, int, int) {}
WindowRect CurrentWindow() { return {1, 1, 80, 25}; }
void GotoXY(int, int) {}
int WhereX() { return 1; }
int WhereY() { return 1; }
void SetTextColor(int) {}
void SetTextBackground(int) {}
uint8_t GetTextAttr() { return 7; }
void SetTextAttr(uint8_t) {}
void ClearWindow() {}
void ClearToLineEnd() {}
void DeleteLine() {}
void WriteChar(uint8_t) {}
void WriteText(std::string_view) {}
void WriteLineEnd() {}
ScreenPoint CursorScreenPosition() { return {0, 0}; }
void ResetConsole() {}
uint8_t ReadKey() { std::abort(); }
void Delay(uint16_t) {}
Microseconds Now() { return Microseconds{0}; }
uint16_t BiosLptBase(int) { return 0; }
uint8_t BiosVideoMode() { return 3; }
void BiosSetCursorType(uint8_t, uint8_t) {}
void BiosGetCursorType(uint8_t& s, uint8_t& e) { s = 6; e = 7; }
void PortOut(uint16_t, uint8_t) {}
uint8_t PortIn(uint16_t) { return 0xFF; }
void EndProgram(int status) { throw ProgramEnded{status}; }
void SetEmergencyStop(void (*)()) {}
void FatalError(std::string_view) { std::abort(); }
bool StopRequested() { return false; }
void HonourStopRequest() { std::abort(); }
void InstallPc(PcSetup) {}
Backend& CurrentBackend() { std::abort(); }
void OpenTrace(const std::string&) {}
bool TraceEnabled() { return false; }
void TraceLine(std::string_view) {}
void CloseTrace() {}
int RunPlatform(int, char**, void (*program)()) { program(); return 0; }
