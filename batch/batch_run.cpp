#include "batch/batch_run.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <span>

#include "adapter/activity.h"
#include "adapter/adapter.h"
#include "adapter/emergency_stop.h"
#include "adapter/identification.h"
#include "adapter/latches.h"
#include "adapter/lines.h"
#include "adapter/pulse_telemetry.h"
#include "adapter/sequences.h"
#include "adapter/stop_message.h"
#include "app/adapter_search.h"
#include "batch/file_problem.h"
#include "batch/one_line.h"
#include "batch/progress_bar.h"
#include "batch/small_chip.h"
#include "batch/strict_load.h"
#include "buffer/data_buffer.h"
#include "buffer/load_state.h"
#include "buffer/record_writer.h"
#include "device/burn_journal.h"
#include "device/operation_range.h"
#include "device/operation_runner.h"
#include "platform/pc/bios.h"
#include "platform/pc/dos_file.h"
#include "platform/system/guardian.h"
#include "platform/system/locked_files.h"
#include "platform/pc/program_waits.h"
#include "platform/system/output_reason.h"
#include "platform/pc/pc_state.h"
#include "platform/pc/port_io.h"
#include "platform/pc/program_end.h"
#include "platform/system/run_record.h"
#include "platform/system/suspend_request.h"
#include "screen/hex_text.h"

namespace {

constexpr int ReadCells = 15;
constexpr int ProgramCells = 16;
constexpr int BlankFirstCell = 128;  // BlankScan draws a cell at byte 128, then every 127
constexpr int BlankCellEvery = 127;

enum Status { Success = 0, ChipFailed = 1, BadCommandLine = 2, NoAdapter = 3, FileProblem = 4,
              NoPort = 5 };

void Complain(const std::string& message) { std::cerr << "z8prog: " << OneLine(message) << '\n'; }

int BlankCells(uint16_t deviceTop) {
  const int size = deviceTop + 1;
  return size < BlankFirstCell ? 0 : (size - BlankFirstCell) / BlankCellEvery + 1;
}

// What one run keeps besides the operation record: whether the adapter has been started
// (and so must be shut down).
struct Run {
  Adapter& adapter;
  Journal& journal;
  LoadTarget target;  // the buffer the chip is read into and programmed from, the load state
  const BatchLine& line;
  ChipOperation& operation;
  ProgressBar& bar;
  DosOutputFile output;  // read's OUT, created before the chip is read
  bool adapterStarted = false;
  bool bytesMoved = false;    // a read, verify or programming of the range has begun
};

// The operation is at `step`, where a guardian finds it too.
void SetStep(Run& run, const std::string& step) {
  run.operation.step = step;
  NoteStep(run.journal.underWay, step);
}

// Ctrl-Z (or SIGTSTP, SIGTTIN, SIGTTOU) during a command suspends it between two steps,
// where no sequence runs and the adapter is parked; `next` is the step that follows.
void SuspendIfAsked(const std::string& next) {
  if (!SuspendRequested()) return;
  Complain("suspended before " + next + ", the adapter parked; fg or SIGCONT goes on");
  SuspendNow();
}

// Cells of a sequence that shows no bar.
class NoCells final : public ProgressSink {
 public:
  void Cell() override {}
};

// The addresses of a wrapped counter, from the chip table: where it wraps ("0400"), the
// small chip's last address ("03FF") and the large chip's ("07FF").
std::string WrapsAt() { return WordToHex(static_cast<uint16_t>(SmallChipSize)); }
std::string SmallTop() { return WordToHex(static_cast<uint16_t>(SmallChipSize - 1)); }
std::string LargeTop() { return WordToHex(static_cast<uint16_t>(LargestChipSize() - 1)); }

void SayLooksSmall(const std::string& what) {
  Complain("the chip looks like a Z86E04 (its address counter wraps at " + WrapsAt() + ": " +
           WrapsAt() + "-" + LargeTop() + " read as a copy of 0000-" + SmallTop() + "); " +
           what + "; select Z86E04 with --device z86e04");
}

// A chip that is not blank under the Z86E08 type may be a Z86E04 (a blank one of either
// size reads the same): the whole chip is read once more to tell.
void CheckBlankFailureForWrap(Run& run) {
  if (run.line.deviceTop != LargestChipSize() - 1) return;
  BufferBytes chip{};
  NoCells none;
  const OperationRange whole{0, run.line.deviceTop, 0, run.line.deviceTop};
  ReadRange(run.adapter, SequenceRange(whole), chip, none);
  if (!ReadShowsWrap(whole, whole.end, chip)) return;
  run.operation.step = "device type";
  SayLooksSmall("its cells from 0400 on do not exist");
}

// A program pulse that ran longer than the bound may have over-stressed the chip, whatever
// it reads back: said on standard error whenever one did.
void SayLongPulse(const Adapter& adapter) {
  const PulseTelemetry& figures = adapter.pulseTelemetry;
  std::string text = "a program pulse";
  if (figures.firstLongAddress >= 0)
    text += " at " + WordToHex(static_cast<uint16_t>(figures.firstLongAddress));
  text += " lasted " + MillisecondsText(figures.firstLongMicroseconds) +
          " against the 1 ms pulse (more than " + MillisecondsText(adapter.longPulseBound) + ")";
  if (figures.longPulses > 1)
    text += "; " + std::to_string(figures.longPulses) + " pulses ran long, the longest " +
            MillisecondsText(figures.longestMicroseconds);
  Complain(text + ": the chip may be over-stressed; set it aside, whatever it reads back");
}

// What the programming step leaves to say: a pulse over the bound (which fails the chip at
// its address), and a Z86E04 under the Z86E08 device type, which stops the programming
// before 0400 (its counter wraps there).
void SayProgrammingEnd(const Run& run, const OperationResult& result) {
  if (run.adapter.pulseTelemetry.longPulses > 0) SayLongPulse(run.adapter);
  if (result.counterWrapped)
    Complain("the chip looks like a Z86E04 (its address counter wraps at " + WrapsAt() +
             "): " + WordToHex(run.line.start) + "-" + SmallTop() +
             " are programmed, nothing from " + WrapsAt() + " on; "
             "select Z86E04 with --device z86e04");
}

// Batch mode's view of the operation's steps: each is named where a guardian finds it, with
// a suspend honoured before it, and has its bar; a failure at an address shows the share of
// the range before it.
class BatchSteps final : public OperationView {
 public:
  explicit BatchSteps(Run& run) : run_(run) {}

  ProgressSink& StepBegins(OperationStep step) override {
    const char* name = "";
    const char* label = "";
    int cells = 0;
    switch (step) {
      case OperationStep::BlankCheck:
        name = "blank check", label = "Blank check", cells = BlankCells(run_.line.deviceTop);
        break;
      case OperationStep::Read: name = "read", label = "Read", cells = ReadCells; break;
      case OperationStep::Programming:
        name = "programming", label = "Programming", cells = ProgramCells;
        break;
      case OperationStep::Verify: name = "verify", label = "Verify", cells = ReadCells; break;
      case OperationStep::Protect: name = "protect", label = "Protect"; break;
      case OperationStep::LowNoise: name = "lownoise", label = "Low noise"; break;
    }
    if (step == OperationStep::Read || step == OperationStep::Programming ||
        step == OperationStep::Verify)
      run_.bytesMoved = true;
    SuspendIfAsked(name);
    SetStep(run_, name);
    run_.bar.BeginStep(label, cells);
    return run_.bar;
  }

  void StepEnded(OperationStep step, const OperationResult& result) override {
    const int first = run_.line.start, count = run_.line.end - run_.line.start + 1;
    const int32_t address = result.address;
    run_.bar.EndStep(result.ok,
                     !result.ok && address >= first ? (address - first) * 100 / count : -1);
    if (step == OperationStep::Programming) SayProgrammingEnd(run_, result);
  }

 private:
  Run& run_;
};

// The system's reason where it can be seen, else the DOS code's words.
void OutputFailed(const BatchLine& line, uint8_t code) {
  const std::string reason = OutputProblem(line.file);
  Complain(line.file + ": " +
           (reason.empty() ? "could not be written: " + FileProblemText(code) : reason));
}

// Every file the command writes, tried before anything reaches the chip: a chip must never
// be programmed, or a serial number taken, for a run whose journal or output cannot be
// written. A journal that cannot be written is left out of the rest of the run; one that
// is no regular file is a bad command line.
int OpenOutputs(Run& run) {
  std::string& journalPath = run.journal.state.path;
  if (!journalPath.empty()) {
    std::string error;
    bool notRegular = false;
    if (!JournalWritable(journalPath, notRegular, error)) {
      SetStep(run, "journal");
      Complain("--journal " + error);
      journalPath.clear();
      return notRegular ? BadCommandLine : FileProblem;
    }
  }
  if (run.line.command == BatchCommand::Read && !IsStandardStream(run.line)) {
    if (const uint8_t code = DosCreate(run.line.file, run.output); code != 0) {
      SetStep(run, "write");
      OutputFailed(run.line, code);
      return FileProblem;
    }
  }
  return Success;
}

void AbandonOutput(Run& run) {
  if (run.output.handle >= 0) DosAbort(run.output);
}

// Writes the bytes read to OUT (opened already; "-": standard output) in the chosen format;
// false with a message on failure.
bool WriteOutput(const BatchLine& line, const BufferBytes& buffer, DosOutputFile& file,
                 uint16_t last) {
  const std::span<const uint8_t> bytes(buffer.data() + line.at,
                                       last - line.start + 1u);
  std::string text;
  if (line.format == 'H') text = IntelHexText(bytes, line.at);
  if (line.format == 'S') text = SRecordText(bytes, line.at);
  const std::span<const uint8_t> content =
      line.format == 'B' ? bytes
                         : std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()),
                                                    text.size());
  if (IsStandardStream(line)) {
    std::cout.write(reinterpret_cast<const char*>(content.data()),
                    static_cast<std::streamsize>(content.size()));
    if (std::cout.flush()) return true;
    Complain("standard output: could not be written");
    return false;
  }
  uint8_t code = 0;
  for (size_t at = 0; code == 0 && at < content.size(); at += DosBlockSize) {
    const auto block = content.subspan(at, std::min(DosBlockSize, content.size() - at));
    size_t written = 0;
    code = DosWrite(file, block, written);
    if (code == 0 && written != block.size()) code = DosWriteError;
  }
  if (code == 0) {
    code = DosCommit(file);
  } else if (file.handle >= 0) {
    DosAbort(file);
  }
  if (code != 0) OutputFailed(line, code);
  return code == 0;
}

// The number in the serial file under its lock, which is then held; false (the lock let
// go) with a message when the file gives none that fits.
bool ReadSerial(Run& run, CounterLock& counter, uint64_t& value) {
  const BatchLine& line = run.line;
  std::string error;
  SetStep(run, "serial");
  if (!TakeCounter(line.serialFile, counter, value, error)) {
    Complain("--serial " + error);
    return false;
  }
  const int bits = 8 * line.serialBytes;
  if (bits < 64 && value >> bits != 0) {
    ReleaseCounter(counter);
    Complain("--serial " + line.serialFile + ": " + std::to_string(value) + " does not fit in " +
             std::to_string(line.serialBytes) + (line.serialBytes == 1 ? " byte" : " bytes"));
    return false;
  }
  return true;
}

// Whether the serial file gives a number, asked before any port is opened; none is taken.
int CheckSerialFile(Run& run) {
  CounterLock counter;
  uint64_t value = 0;
  if (!ReadSerial(run, counter, value)) return FileProblem;
  ReleaseCounter(counter);
  return Success;
}

// The number from the serial file into the buffer, big-endian. It is taken in one moment
// (lock, read, store the next, unlock), before the chip: the lock is never held while a chip
// is programmed, so the lines on other ports run at the same time. From the store on the
// number is this chip's alone; a chip that then fails keeps it as void (serial_offered).
int TakeSerial(Run& run) {
  const BatchLine& line = run.line;
  CounterLock counter;
  uint64_t value = 0;
  if (!ReadSerial(run, counter, value)) return FileProblem;
  // No stop is honoured between the store and the record taking the number (no wait, no
  // file read): a number counted past is always in the record, and so in a journal line.
  std::string error;
  const bool stored = StoreCounter(counter, value + 1, error);
  // Where the guardian of a run killed from now on finds it, for the chip's line.
  if (stored) run.journal.underWay.serialOffered = static_cast<int64_t>(value);
  ReleaseCounter(counter);
  if (!stored) {
    Complain("--serial " + error + " (no chip was touched)");
    return FileProblem;
  }
  run.operation.hasSerial = true;
  run.operation.serial = value;
  run.operation.serialUsed = false;  // void until the chip is good
  for (int i = 0; i < line.serialBytes; ++i)
    run.target.buffer.DataBuffer[line.serialAddress + static_cast<size_t>(i)] =
        static_cast<uint8_t>(value >> (8 * (line.serialBytes - 1 - i)));
  return Success;
}

// Why the port --port names cannot be driven: it could not be opened (said at start-up), or
// the system has no such port, and then which ports it has.
std::string NamedPortMissing(const BatchLine& line) {
  const std::string name = line.portLpt < 0 ? line.portFile : "LPT" + std::to_string(line.portLpt);
  std::vector<std::string> present;
  bool listed = false;
  for (int i = 0; i < 3; ++i) {
    const std::string& file = line.listedPorts[static_cast<size_t>(i)];
    if (file.empty()) continue;
    const std::string lpt = "LPT" + std::to_string(i + 1);
    present.push_back(file == "simulated" ? lpt : lpt + " (" + file + ")");
    listed = listed || (line.portLpt < 0 ? file == line.portFile : i + 1 == line.portLpt);
  }
  if (listed) return name + ": the port could not be opened";
  if (present.empty()) return name + ": there is no such port; the system lists none";
  std::string list;
  for (size_t i = 0; i < present.size(); ++i)
    list += (i == 0 ? "" : i + 1 == present.size() ? " and " : ", ") + present[i];
  return name + ": there is no such port; the system lists " + list;
}

// The start-up of the full screen on the chosen port: latches, then the adapter search.
int StartAdapter(Run& run) {
  SetStep(run, "identify");
  const int lpt = run.line.portLpt;
  if (lpt != 0) {
    const uint16_t base = lpt < 0 ? 0 : BiosLptBase(lpt);
    if (base == 0) {
      Complain(NamedPortMissing(run.line));
      return NoPort;
    }
    SelectPort(run.adapter, base);
  } else {
    SelectStartPort(run.adapter);
  }
  if (!PortSelected(run.adapter)) {
    Complain("no parallel port could be opened");
    return NoPort;
  }
  AdapterStartup(run.adapter);
  ArmAdapterStops(run.adapter);
  run.adapterStarted = true;
  bool present = false;
  std::string searched = SelectedPortName(run.adapter);
  if (lpt != 0) {
    ReadAdapterId(run.adapter);  // both tries on the one port, as the start-up makes them
    present = ReadAdapterId(run.adapter);
  } else {
    present = SearchAdapter(run.adapter).found;
    const std::string found = SelectedPortName(run.adapter);
    if (found != searched) searched += " or " + found;
  }
  // The other ports are not this run's: a printer or another adapter's run may have them.
  if (present && lpt == 0) ReleasePortsBut(run.adapter.state.PortBase);
  if (!present) {
    Complain("no adapter answered on " + searched +
             ": check the cable and the adapter's supply, name the adapter's port with --port, "
             "or see what each port answers with z8prog --check-ports");
    return NoAdapter;
  }
  return Success;
}

// Program, auto and lock drive timed pulses: refused through a port that queues its writes.
bool PulsesRefused(Run& run) {
  const BatchCommand command = run.line.command;
  if (command != BatchCommand::Program && command != BatchCommand::Auto &&
      command != BatchCommand::Lock)
    return false;
  if (!PortWritesQueued(run.adapter.state.PortBase)) return false;
  run.operation.step = "port";
  Complain(SelectedPortName(run.adapter) +
           " is a USB parallel port: it queues its writes, so no pulse "
           "width at the pins is known and a chip could be programmed wrongly; " +
           run.line.name + " is refused on it (--risk-usb-timing allows it)");
  return true;
}

int RunCommand(Run& run) {
  const BatchLine& line = run.line;
  if (PulsesRefused(run)) return NoPort;
  OperationKind kind = OperationKind::Blank;
  switch (line.command) {
    case BatchCommand::Identify:
    case BatchCommand::Check:  // run without a PC, never here
      return Success;
    case BatchCommand::Blank: kind = OperationKind::Blank; break;
    case BatchCommand::Read: kind = OperationKind::Read; break;
    case BatchCommand::Verify: kind = OperationKind::Verify; break;
    case BatchCommand::Program: kind = OperationKind::Program; break;
    case BatchCommand::Auto: kind = OperationKind::Auto; break;
    case BatchCommand::Lock:
      kind = line.lockOption == "protect" ? OperationKind::Protect : OperationKind::LowNoise;
      break;
  }
  const OperationRange range = BatchRange(line);
  // A range whose buffer side passes index 7FF is read as far as the buffer goes, and the
  // result says so.
  const uint16_t last = LastAddressRead(range);
  if (kind == OperationKind::Read) run.operation.end = last;
  BatchSteps view(run);
  const OperationResult result =
      RunOperation(run.adapter, {kind, range, run.target.buffer.DataBuffer, true}, view);
  NoteResult(run.operation, result);
  if (!result.ok) {
    if (line.command == BatchCommand::Blank) CheckBlankFailureForWrap(run);
    return ChipFailed;
  }
  if (kind == OperationKind::Read) {
    if (ReadShowsWrap(range, last, run.target.buffer.DataBuffer))
      SayLooksSmall("the bytes from 0400 on are written as read, a copy");
    SetStep(run, "write");
    if (!WriteOutput(line, run.target.buffer.DataBuffer, run.output, last)) return FileProblem;
  }
  return Success;
}

// The serial number must not take the place of any byte of the file: which byte the
// author meant there cannot be known.
int CheckSerialPlace(Run& run, const LoadedFile& loaded) {
  const BatchLine& line = run.line;
  for (int i = 0; i < line.serialBytes; ++i) {
    const size_t index = line.serialAddress + static_cast<size_t>(i);
    if (!loaded.covered.test(index)) continue;
    run.operation.step = "serial";
    Complain("--serial: the number's bytes " + WordToHex(line.serialAddress) + "-" +
             WordToHex(static_cast<uint16_t>(line.serialAddress + line.serialBytes - 1)) +
             " overlap the data of " + line.file + " at buffer address " +
             WordToHex(static_cast<uint16_t>(index)) + "; choose an address the file leaves free");
    return BadCommandLine;
  }
  return Success;
}

int Perform(Run& run) {
  const BatchLine& line = run.line;
  if (const int status = OpenOutputs(run); status != Success) return status;
  std::string problem;
  LoadedFile loaded;
  if (run.operation.inputFile) {
    SetStep(run, "load");
    const bool ok = LoadStrictly(line, run.target, loaded, problem);
    run.operation.sha256 = loaded.sha256;  // of a file refused too, when it could be read
    if (!ok) {
      Complain(problem);
      return FileProblem;
    }
  }
  if (line.serial) {
    if (const int status = CheckSerialPlace(run, loaded); status != Success) return status;
    if (const int status = CheckSerialFile(run); status != Success) return status;
  }
  int status = StartAdapter(run);
  // The number once the adapter answered, so that a missing adapter voids none.
  if (status == Success && line.serial) status = TakeSerial(run);
  if (status == Success) status = RunCommand(run);
  // The chip operation is over: its records are completed whatever signal comes now.
  HoldStopRequests();
  if (status == Success && run.operation.hasSerial) run.operation.serialUsed = true;
  // Its record held for the guardian from here on: a kill before its journal line is written
  // still leaves the chip's line, with its number.
  {
    ChipOperation result = run.operation;
    result.ok = status == Success;
    if (result.ok) result.step.clear();
    HoldRecord(run.journal, run.adapter, result);
  }
  if (run.adapterStarted) AdapterShutdown(run.adapter);
  SuspendIfAsked("the result");
  return status;
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
}

// The result line: "auto: ok, 2048 bytes, checksum 3F2A, serial 17, 16.7 s"; a failure
// names the step, the address and the bytes: "verify: failed at verify, address 0123:
// wanted 5A, read 1A, ...". A stopped one says by what: "auto: stopped by SIGTERM during
// programming at 0270, ...", or "auto: failed at programming, address 0270, port LPT1
// stopped answering, ...". A stop that came once the chip was done is named at the end.
// The byte count and checksum are those of the bytes that went to or came from the chip:
// none when no byte did (`bytesMoved` false: a failure before the chip, or at its blank
// check).
std::string ResultLine(const Adapter& adapter, const BatchLine& line, const ChipOperation& operation,
                       const BufferBytes& buffer, bool bytesMoved) {
  std::string text = line.name;
  if (!operation.option.empty()) text += " " + operation.option;
  const std::string address =
      operation.address >= 0 ? WordToHex(static_cast<uint16_t>(operation.address)) : "";
  if (operation.ok) {
    text += ": ok";
  } else if (operation.stopped && operation.signal != 0) {
    text += ": stopped by " + SignalName(operation.signal) + " during " + operation.step;
    if (!address.empty()) text += " at " + address;
  } else {
    text += ": failed at " + operation.step;
    if (!address.empty()) text += ", address " + address;
    if (operation.wanted >= 0 && operation.read >= 0)
      text += ": wanted " + ByteToHex(static_cast<uint8_t>(operation.wanted)) + ", read " +
              ByteToHex(static_cast<uint8_t>(operation.read));
    if (operation.longPulseMicroseconds > 0)
      text += ": a program pulse lasted " + MillisecondsText(operation.longPulseMicroseconds) +
              " against its 1 ms";
    if (operation.stopped && GuardianDroveThePort()) {
      // Held stopped inside a chip sequence: the pulse that was running then is named.
      text += ", held stopped while its guardian parked the adapter";
      const int64_t longest = adapter.pulseTelemetry.longestMicroseconds;
      if (longest > LongPulseMicroseconds)
        text += ", a program pulse lasted " + Seconds(longest / 1e6);
    } else if (operation.stopped) {
      text += ", port " + SelectedPortName(adapter) + " stopped answering";
    }
  }
  if (line.command == BatchCommand::Identify) {
    text += ", " + SelectedPortName(adapter);
  } else if (HasRange(operation) && bytesMoved) {
    const int bytes = operation.end - operation.start + 1;
    text += ", " + std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes") + ", checksum " +
            WordToHex(RangeChecksum(operation, buffer));
  }
  if (operation.hasSerial)
    text += ", serial " + std::to_string(operation.serial) +
            (operation.serialUsed ? "" : " offered, not used");
  text += ", " + Seconds(OperationSeconds(operation));
  if (operation.signal != 0 && !operation.stopped)
    text += "; " + SignalName(operation.signal) + " came once the chip was done";
  return text;
}

// The journal line, then the result line or JSON object on standard output. False (with a
// message) when standard output could not take it.
bool Report(const Run& run, ChipOperation& operation) {
  const BatchLine& line = run.line;
  JournalOperation(run.journal, run.adapter, operation);
  // A stop that came once the chip was done, up to the journal line, is named (the journal
  // line names one that came while it waited for the journal's lock).
  if (operation.signal == 0) operation.signal = HeldStopSignal();
  const std::string text =
      (line.json ? OperationFields(run.journal, run.adapter, operation).Text()
                 : ResultLine(run.adapter, line, operation, run.target.buffer.DataBuffer,
                              run.bytesMoved)) +
      "\n";
  // Where read's data went to standard output, the result goes to standard error.
  const bool toError = line.command == BatchCommand::Read && IsStandardStream(line);
  std::string error;
  if (WriteStandardOutput(text, error, toError)) return true;
  Complain(std::string(toError ? "standard error" : "standard output") +
           ": the result could not be written: " + error);
  return false;
}


}  // namespace

int RunBatch(OperationContext& context, LoadTarget target, const BatchLine& line,
             const std::function<bool(std::string& error)>& keepChip) {
  Adapter& adapter = context.adapter;
  Journal& records = context.journal;
  target.buffer.DataBuffer.fill(0xFF);  // bytes no file reaches are left erased
  ResetPulseTelemetry(adapter);  // the figures of this chip alone

  ChipOperation operation = BeginOperation(records, adapter, line.name, BatchRange(line));
  operation.option = line.lockOption;
  operation.file = line.file;
  operation.inputFile = line.command == BatchCommand::Verify ||
                        line.command == BatchCommand::Program || line.command == BatchCommand::Auto;
  operation.bytesMoved = true;  // the figures of the bytes that went to or came from the chip

  ProgressBar bar(!line.quiet && StandardErrorIsTerminal(), adapter.activity);
  Run run{adapter, records, target, line, operation, bar, {}, false, false};
  int status = Success;
  try {
    status = Perform(run);
  } catch (const ProgramEnded& end) {
    // Stopped by a signal or by a port that stopped answering (the adapter already parked by
    // the emergency stop where the port still answered): the chip still gets its result and
    // its journal line.
    bar.EndStep(false);
    bar.Stop();
    AbandonOutput(run);
    // A pulse that ran while the run was held stopped ended when its guardian parked.
    if (GuardianDroveThePort() && adapter.pulseInProgress.running)
      PulseEnds(adapter, Now() - GuardianDroveAgo());
    operation.ok = false;
    operation.stopped = true;
    operation.address = AddressCutShort(adapter.activity);
    operation.signal = StoppedBySignal();
    Report(run, operation);
    // A port lost in the middle is a port problem, as one that never opened; one the
    // guardian parked while the run was held stopped is a failed chip.
    if (operation.signal == 0 && !FatalMessage().empty())
      throw ProgramEnded{GuardianDroveThePort() ? ChipFailed : NoPort};
    throw end;
  }
  bar.Stop();
  AbandonOutput(run);
  if (status == Success && keepChip) {
    std::string error;
    if (!keepChip(error)) {
      SetStep(run, "chip file");
      Complain(error);
      status = FileProblem;
    }
  }
  operation.ok = status == Success;
  if (operation.ok) operation.step.clear();
  // The status is the result's from here on (also for a command that ended before the
  // chip): a stop while the journal's lock is awaited no longer loses the records, and a
  // failed write of them makes a good chip's run end with 4.
  HoldStopRequests();
  const bool reported = Report(run, operation);
  if (!records.state.problem.empty()) {
    Complain(records.state.problem);
    records.state.problem.clear();
    if (status == Success) status = FileProblem;
  }
  if (!reported && status == Success) status = FileProblem;
  return status;
}
