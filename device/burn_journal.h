// The burn journal: one JSON line per chip operation, appended to a file that several
// processes may share (time, host, port, device, command, file with the SHA-256 of the
// bytes loaded, range, checksum, serial number, result, pulse figures, duration, version).
// Both front ends describe each operation they run as a ChipOperation and hand it to
// JournalOperation. identify, blank and lock lines have no range, bytes or checksum.
#pragma once
#include <signal.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "adapter/adapter.h"
#include "adapter/pulse_telemetry.h"
#include "adapter/sequences.h"
#include "buffer/load_state.h"
#include "device/json_object.h"
#include "device/operation_range.h"
#include "platform/pc/timing.h"
#include "state/chip_types.h"

struct ChipOperation {
  std::string command;      // identify, blank, read, verify, program, auto, lock
  std::string option;       // lock: protect or lownoise
  uint16_t start = 0, end = 0, bufferStart = 0;  // the range, as the dialogs hold it
  uint16_t deviceTop = DefaultChip.Top();  // the device type, by its top (chip_types.h)
  std::string file;         // the input file (hashed) or, for read, the output file
  bool inputFile = false;   // `file` was read: `sha256` is of the bytes loaded from it
  std::string sha256;       // of the bytes loaded, as the loader read them
  bool hasSerial = false;
  uint64_t serial = 0;
  bool serialUsed = true;   // false: the number was offered to a chip that failed and is
                            // void ("serial_offered" in place of "serial")
  bool ok = false;
  std::string step;         // the step that failed; empty on success
  int32_t address = -1;     // the failing device address; -1: none
  int wanted = -1, read = -1;  // at `address`: the byte wanted and the byte read; -1: unknown
  int64_t longPulseMicroseconds = 0;  // batch mode: the program pulse that ran longer than
                                      // the bound and failed the chip at `address`; 0: none
  bool stopped = false;     // cut short during `step` (a stop signal, a port that failed)
  int signal = 0;           // the stop signal that came, 0: none (it may have come after
                            // the chip operation was over: then `stopped` is false)
  // The checksum and byte count: false, the dialogs' figures (DataBuffer over the device
  // addresses start..end); true, those of the bytes that moved between the buffer and the
  // chip (from bufferStart on), as batch mode reports them.
  bool bytesMoved = false;
  Microseconds began{0};    // on the run's clock
  PulseTelemetry pulsesBefore;  // the pulse figures when it began: its own are the growth
};

// The journal of the run. The port files name LPT1..LPT3 as the system knows them
// ("simulated" on the simulator), for the journal's port field.
struct JournalState {
  std::string path;  // empty: no journal
  std::string version;  // the program's name and version, as --version gives them
  std::array<std::string, 3> portFiles;
  std::string problem;  // the first line that could not be written, with why
  std::string notice;   // said on standard error at the end: a cut line found and ended
  bool operator==(const JournalState&) const = default;
};

// The operation under way, where the guardian of a killed run reads it: its command and the
// step it is at (batch mode names its steps; the full screen's show in the running
// sequence). Open from BeginOperation until its journal line is written. A step is written
// into the slot that is not current, then made current, so a kill never leaves half a name.
struct OperationUnderWay {
  bool open = false;
  char command[12] = {};
  char steps[2][24] = {};
  int current = 0;  // the slot of the step named last
  OperationRange range{};  // the operation's range and device type
  int64_t serialOffered = -1;  // the serial number counted past for this chip; -1: none
  bool operator==(const OperationUnderWay&) const = default;
};
// The operation under way is at `step` (cut to the slot's size).
void NoteStep(OperationUnderWay& operationUnderWay, std::string_view step);
// The step named last, empty when none was.
std::string NotedStep(const OperationUnderWay& operationUnderWay);

// The record of a finished operation held for the guardian (HoldRecord), as plain bytes.
struct HeldRecord {
  volatile sig_atomic_t held = 0;
  char fields[2048] = {};
  char written[2304] = {};
};

// The journal as the chip operations reach it: the run's journal, and the operation under
// way and the record held, which are in the guardian's record (device/guardian_record.h);
// the file last loaded and the buffer the operations move, which its lines describe.
struct Journal {
  JournalState& state;
  OperationUnderWay& underWay;
  HeldRecord& held;
  const LoadState& loaded;  // its file and bytes: the line's input file and SHA-256
  const BufferBytes& bytes;  // the line's checksum
};

// An operation of `command` beginning now over `range` (its device type too), with the file
// last loaded (journal.loaded: the full screen's input) and the SHA-256 of the bytes its loader read.
// Its pulse figures count from the adapter's pulseTelemetry now.
// It is the journal's operation under way from now on.
ChipOperation BeginOperation(Journal& journal, const Adapter& adapter, std::string command,
                             const OperationRange& range);
// The operation's checksum, modulo 65536: with `bytesMoved` the sum of DataBuffer from
// bufferStart over end - start + 1 bytes, the bytes programmed, verified or read; else the
// one the dialogs show, DataBuffer[start..end] (indices taken as device addresses); the sum
// of `bytes`, the buffer.
uint16_t RangeChecksum(const ChipOperation& operation, const BufferBytes& bytes);
// Whether the command works on a range (read, verify, program, auto): the others have no
// range, bytes or checksum.
bool HasRange(const ChipOperation& operation);
// The adapter's selected LPT as "LPT1".."LPT3" ("none" without a port).
std::string SelectedPortName(const Adapter& adapter);
// The fields that describe `operation`, ended now on the run's clock, on `adapter` (its port
// and its pulse figures) in the run of `journal` (its port files and version, the buffer for
// the checksum); the journal line puts time and host in front of them, batch mode's --json
// prints them as they are.
JsonObject OperationFields(const Journal& journal, const Adapter& adapter,
                           const ChipOperation& operation);
// The seconds since `operation` began.
double OperationSeconds(const ChipOperation& operation);
// Appends the operation's line when a journal is open; a failure is kept in journal.problem.
// The record is held for the guardian (HoldRecord) until the line is written.
void JournalOperation(Journal& journal, const Adapter& adapter, const ChipOperation& operation);

// The record of an operation whose result is known, held in the surviving page until its
// journal line is written, so that a run killed in between (waiting for the journal's lock,
// writing back the serial number) still gets its line, written by its guardian. Held only
// with a journal; a record too long for the page is not held.
void HoldRecord(Journal& journal, const Adapter& adapter, const ChipOperation& operation);
struct HeldRecordText {
  std::string fields;   // the operation's fields as a JSON object, with "signal":"SIGKILL"
                        // where the operation named no signal of its own
  std::string written;  // the whole line as the program began to append it; empty before
};
// False when no record is held (none was, or its line is written).
bool HeldRecordForGuardian(const HeldRecord& held, HeldRecordText& record);
