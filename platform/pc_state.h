// Platform-internal pieces that the platform's own files share; the program never includes this.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

class ParallelPortRegisters;

// Both text segments back to blanks in 07h.
void ClearVideoMemory();

// Takes the installed PC down again: backend destroyed (which restores the terminal), ports
// released. Afterwards CurrentBackend() is the idle backend and no LPT is listed.
void UninstallPc();
bool PcInstalled();

// LPT1..LPT3 (`index` 0 to 2) of the installed PC: null and base 0 when absent.
ParallelPortRegisters* InstalledPort(int index);
uint16_t InstalledPortBase(int index);

// Register shadows of the data and control registers back to 00h.
void ResetPortShadows();
// Cursor type back to lines 6-7.
void ResetCursorType();

// Signal handling for a run: the stop signals only note the request (handlers installed
// without SA_RESTART, so a blocking read returns); SIGPIPE and SIGXFSZ are ignored, so a
// write fails instead; the crash signals run the crash hooks on an alternate stack and end
// with the signal's own status. Restored afterwards, stop signals that came meanwhile
// dropped.
void InstallStopSignals();
void RestoreStopSignals();
// The teardown: from here on no stop signal can end the run.
void BlockEndingSignals();
// The signal that ended the run through HonourStopRequest; 0 when none did.
int StoppedBySignal();
// Whether an emergency stop was cut short by a failure inside it (its port stopped
// answering): the adapter was then not parked.
bool EmergencyStopCutShort();
// Async-signal-safe hooks of the crash path after the crash stop: keeping the run's records
// (the simulated chip's file) and giving the terminal back.
void SetCrashRecordKeeper(void (*keep)());
void SetCrashTerminalRestore(void (*restore)());
// Right after the crash stop: the real ports left at rest (platform/ports/resting_state.h).
void SetCrashPortRest(void (*rest)());
// Whether the crash handler is running: from it nothing may end the program another way.
bool CrashPathRunning();
// No signal noted, no emergency stop registered, no fatal message.
void ResetStopState();
// The message of the first FatalError of the run, empty when there was none.
const std::string& FatalMessage();
// Keeps `message` as the run's fatal message unless one was kept already.
void NoteFatalMessage(std::string_view message);
// Runs the registered emergency stop once, never from inside itself; whatever it throws is
// swallowed (the stop must not end the program a second time).
void RunEmergencyStop();
