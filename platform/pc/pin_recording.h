// The run's pin recording (--vcd): a VCD of the port pins the program drives and reads, and
// of the adapter's lines decoded from them (see pin_recorder.h). Written only when a file was
// asked for. Like the trace, it gathers in memory and goes to its file in blocks, never while
// a pulse runs, so that recording cannot stretch a pulse.
//
// Times: on the real clock, each access at the clock's time since the ports were opened (at
// least 1 us after the access before, so that no edge is lost, and never so that a program
// pulse looks shorter than it was: PinRecorder::RealClockTime); on the virtual clock, each
// port access advances the time by 1 us and each wait by its length.
#pragma once
#include <cstdint>
#include <string>

#include "platform/pins/pin_recorder.h"

enum class PinClock { Virtual, Real };

// Empty path: no recording. False when the file cannot be created.
bool OpenPinRecording(const std::string& path, PinClock clock, AdapterReading reading);
bool PinRecordingEnabled();
// Time 0: the ports have just been opened.
void StartPinRecordingClock();

// `lpt` 1 to 3; register values as the PC writes and reads them.
void RecordDataWrite(int lpt, uint8_t value);
void RecordControlWrite(int lpt, uint8_t value);
void RecordStatusRead(int lpt, uint8_t value);
void RecordWait(uint16_t milliseconds);

// Writes out what has gathered (at a key wait, where the program stands idle).
void WriteOutPinRecording();
bool ClosePinRecording();
// Forgets the recording without writing anything (a forked process's copy is the program's).
void DropPinRecording();  // false when a part of the recording could not be written
