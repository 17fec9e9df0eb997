// Platform-internal pieces that the platform's own files share; the program never includes this.
// The PC of a run (platform/pc/pc.h) is one object of these parts, each kept by its own file.
#pragma once
#include <signal.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "platform/pc/backend.h"
#include "platform/pc/console.h"
#include "platform/pins/pin_recorder.h"
#include "platform/pc/pin_recording.h"
#include "platform/system/real_wait.h"
#include "platform/pc/video.h"

// console.cpp: the console's state; the cursor is kept window-relative and always inside the
// window.
struct ConsoleState {
  WindowRect window{1, 1, ScreenColumns, ScreenRows};  // screen cells, 1-based, inclusive
  int cursorX = 1;
  int cursorY = 1;
  uint8_t textAttr = 0x07;
};

// video.cpp: both text segments start as blanks in light grey on black, as after a mode set.
inline VideoCells BlankVideoCells() {
  VideoCells cells;
  cells.fill(MakeCell(' ', 0x07));
  return cells;
}
struct VideoSegments {
  VideoCells colour = BlankVideoCells();
  VideoCells mono = BlankVideoCells();
  uint16_t programSegment = ColourTextSegment;
  CursorShapeLines programCursorShape{6, 7};
};

// bios.cpp: the cursor type the video service keeps (interrupt 10h, functions 01h and 03h).
struct CursorType {
  uint8_t startLine = 6;
  uint8_t endLine = 7;
};

// port_io.cpp: what a read of the data or control register gives back: the last value
// written there.
struct PortShadows {
  std::array<uint8_t, 3> data{};
  std::array<uint8_t, 3> control{};
};

// trace.cpp: lines gather in a fixed buffer and are written out with write(2) once this much
// is waiting and no pulse runs. The room above it holds what a pulse can add meanwhile many
// times over, so that a line traced inside a pulse is only copied; only a buffer full to the
// brim is written out at once. `used` only ever counts whole lines, so the crash path can
// write the buffer out from a signal handler whatever line was being added.
inline constexpr size_t TraceWriteOutSize = 64 * 1024;
inline constexpr size_t TraceBufferSize = 16 * TraceWriteOutSize;
struct TraceState {
  int fd = -1;
  bool enabled = false;
  bool failed = false;  // a write failed (EPIPE, EFBIG, ENOSPC, ...): the rest is dropped
  char buffer[TraceBufferSize];
  volatile size_t used = 0;
};

// pin_recording.cpp: the run's pin recording.
struct Recording {
  int fd = -1;
  bool failed = false;  // a write failed: the rest is dropped
  PinClock clock = PinClock::Virtual;
  RealClock::time_point origin = RealClock::now();
  int64_t now = 0;  // virtual clock: the time of the next access, in microseconds
  std::unique_ptr<PinRecorder> recorder;
};

// headless/snapshots.cpp: the snapshot files of --screen and --attrs.
struct SnapshotFile {
  std::ofstream file;
  std::string option;  // "--screen" or "--attrs"
  std::string path;
};
struct SnapshotFiles {
  SnapshotFile screen{{}, "--screen", {}};
  SnapshotFile attrs{{}, "--attrs", {}};
};

// program_end.cpp: the stop state of the run.
// Async-signal-safe procedures the crash handler runs, in this order: the voltages off,
// the run's records kept, the terminal given back. Set once, read by the handler.
struct CrashHooks {
  void (*stop)() = nullptr;
  void (*restPorts)() = nullptr;
  void (*keepRecords)() = nullptr;
  void (*restoreTerminal)() = nullptr;
};
struct StopState {
  // The signal that asked the run to stop; 0 while none did. Written by the signal handler.
  volatile sig_atomic_t requestedSignal = 0;
  // Set by the crash handler as it starts.
  volatile sig_atomic_t crashing = 0;
  void (*emergencyStop)() = nullptr;
  bool inEmergencyStop = false;  // the stop is running: no second stop, no stop request
  std::string fatalMessage;
  int stoppedBy = 0;             // the signal honoured by HonourStopRequest, 0: none
  bool held = false;             // stop requests are no longer honoured (HoldStopRequests)
  bool stopCutShort = false;     // a failure inside the emergency stop ended it
  CrashHooks crashHooks;
};

// What InstallPc plugs in and renews: the machine (backend and LPT1..LPT3, a null port
// absent with base 0) and what its BIOS, console and video memory keep.
struct PcMachine {
  std::unique_ptr<Backend> backend;
  std::array<std::unique_ptr<ParallelPortRegisters>, 3> ports;
  std::array<uint16_t, 3> portBase{};
  std::array<bool, 3> writesQueued{};
  ConsoleState console;
  VideoSegments video;
  CursorType cursorType;
  PortShadows shadows;
  bool pulseRunning = false;  // timing.cpp
};

// The PC: the machine, and what the run opens on it and keeps of its stop.
struct PcParts {
  PcMachine machine;
  TraceState trace;
  Recording recording;
  SnapshotFiles snapshots;
  StopState stop;
};

// The PC the platform's procedures work on: the running one (platform/pc/pc.h), else the one
// that stands in while none runs (unit tests of single procedures). Async-signal-safe.
PcParts& CurrentPc();

// Takes the installed PC down again: backend destroyed (which restores the terminal), ports
// released. Afterwards CurrentBackend() is the idle backend and no LPT is listed.
void UninstallPc();
bool PcInstalled();

// LPT1..LPT3 (`index` 0 to 2) of the installed PC: null and base 0 when absent.
ParallelPortRegisters* InstalledPort(int index);
uint16_t InstalledPortBase(int index);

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
