#include "batch/batch_run.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <span>

#include "adapter/activity.h"
#include "adapter/emergency_stop.h"
#include "adapter/identification.h"
#include "adapter/latches.h"
#include "adapter/lines.h"
#include "adapter/pulse_telemetry.h"
#include "adapter/sequences.h"
#include "adapter/stop_message.h"
#include "app/adapter_search.h"
#include "batch/file_problem.h"
#include "batch/progress_bar.h"
#include "batch/strict_load.h"
#include "buffer/data_buffer.h"
#include "buffer/record_writer.h"
#include "device/burn_journal.h"
#include "device/operation_dialog.h"
#include "platform/bios.h"
#include "platform/dos_file.h"
#include "platform/locked_files.h"
#include "platform/pc_state.h"
#include "platform/port_io.h"
#include "platform/program_end.h"
#include "platform/run_record.h"
#include "screen/hex_text.h"
#include "state/settings.h"

namespace {

constexpr int ReadCells = 15;
constexpr int ProgramCells = 16;
constexpr int BlankFirstCell = 128;  // BlankScan draws a cell at byte 128, then every 127
constexpr int BlankCellEvery = 127;

enum Status { Success = 0, ChipFailed = 1, NoAdapter = 3, FileProblem = 4, NoPort = 5 };

void Complain(const std::string& message) { std::cerr << "z8prog: " << message << '\n'; }

int BlankCells() {
  const int size = settings.DeviceTop + 1;
  return size < BlankFirstCell ? 0 : (size - BlankFirstCell) / BlankCellEvery + 1;
}

// What one run keeps besides the operation record: the serial file's lock and whether the
// adapter has been started (and so must be shut down).
struct Run {
  const BatchLine& line;
  ChipOperation& operation;
  CounterLock counter;
  DosOutputFile output;  // read's OUT, created before the chip is read
  bool adapterStarted = false;
};

// The operation is at `step`, where a guardian finds it too.
void SetStep(ChipOperation& operation, const std::string& step) {
  operation.step = step;
  NoteStep(step);
}

// A step of the operation, with its bar. Returns whether it succeeded.
template <typename Step>
bool RunStep(Run& run, const char* name, const char* label, int cells, Step step) {
  SetStep(run.operation, name);
  BeginProgressStep(label, cells);
  const bool ok = step();
  EndProgressStep(ok);
  return ok;
}


bool BlankStep(Run& run) {
  return RunStep(run, "blank check", "Blank check", BlankCells(), [&] {
    const BlankResult scan = BlankScan();
    if (!scan.blank) run.operation.address = scan.next - 1;
    return scan.blank;
  });
}

// A sequence over the dialogs' range that returns the failing address, or success.
bool RangeStep(Run& run, const char* name, const char* label, int cells,
               int16_t (*sequence)(int16_t start, int16_t end, int16_t index)) {
  return RunStep(run, name, label, cells, [&] {
    const int16_t result = sequence(static_cast<int16_t>(settings.StartDevice),
                                    static_cast<int16_t>(settings.EndDevice),
                                    static_cast<int16_t>(settings.StartBuffer));
    if (!SequenceSucceeded(result)) run.operation.address = result;
    return SequenceSucceeded(result);
  });
}

bool ProgramStep(Run& run) {
  return RangeStep(run, "programming", "Programming", ProgramCells, ProgramRange);
}

bool VerifyStep(Run& run) { return RangeStep(run, "verify", "Verify", ReadCells, VerifyRange); }

// The last device address whose byte still lands in the buffer, as the Read dialog cuts.
uint16_t LastAddressRead() {
  const unsigned fits = settings.StartDevice + (DataBufferSize - 1u - settings.StartBuffer);
  return static_cast<uint16_t>(std::min<unsigned>(settings.EndDevice, fits));
}

void OutputFailed(const BatchLine& line, uint8_t code) {
  Complain(line.file + ": could not be written: " + FileProblemText(code));
}

// Every file the command writes, tried before anything reaches the chip: a chip must never
// be programmed, or a serial number taken, for a run whose journal or output cannot be
// written. A journal that cannot be written is left out of the rest of the run.
int OpenOutputs(Run& run) {
  if (!journal.path.empty()) {
    std::string error;
    if (!JournalWritable(journal.path, error)) {
      SetStep(run.operation, "journal");
      Complain("--journal " + error);
      journal.path.clear();
      return FileProblem;
    }
  }
  if (run.line.command == BatchCommand::Read) {
    if (const uint8_t code = DosCreate(run.line.file, run.output); code != 0) {
      SetStep(run.operation, "write");
      OutputFailed(run.line, code);
      return FileProblem;
    }
  }
  return Success;
}

void AbandonOutput(Run& run) {
  if (run.output.handle >= 0) DosAbort(run.output);
}

// Writes the bytes read to OUT (opened already) in the chosen format; false with a message
// on failure.
bool WriteOutput(const BatchLine& line, DosOutputFile& file, uint16_t last) {
  const std::span<const uint8_t> bytes(buffer.DataBuffer.data() + settings.StartBuffer,
                                       last - settings.StartDevice + 1u);
  std::string text;
  if (line.format == 'H') text = IntelHexText(bytes, settings.StartBuffer);
  if (line.format == 'S') text = SRecordText(bytes, settings.StartBuffer);
  const std::span<const uint8_t> content =
      line.format == 'B' ? bytes
                         : std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()),
                                                    text.size());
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

// The number from the serial file into the buffer, big-endian.
int TakeSerial(Run& run) {
  const BatchLine& line = run.line;
  std::string error;
  uint64_t value = 0;
  SetStep(run.operation, "serial");
  if (!TakeCounter(line.serialFile, run.counter, value, error)) {
    Complain("--serial " + error);
    return FileProblem;
  }
  const int bits = 8 * line.serialBytes;
  if (bits < 64 && value >> bits != 0) {
    Complain("--serial " + line.serialFile + ": " + std::to_string(value) + " does not fit in " +
             std::to_string(line.serialBytes) + (line.serialBytes == 1 ? " byte" : " bytes"));
    return FileProblem;
  }
  for (int i = 0; i < line.serialBytes; ++i)
    buffer.DataBuffer[line.serialAddress + static_cast<size_t>(i)] =
        static_cast<uint8_t>(value >> (8 * (line.serialBytes - 1 - i)));
  run.operation.hasSerial = true;
  run.operation.serial = value;
  return Success;
}

// The start-up of the full screen on the chosen port: latches, then the adapter search.
int StartAdapter(Run& run) {
  SetStep(run.operation, "identify");
  const int lpt = run.line.portLpt;
  if (lpt != 0) {
    const uint16_t base = lpt < 0 ? 0 : BiosLptBase(lpt);
    if (base == 0) {
      Complain((lpt < 0 ? run.line.portFile : "LPT" + std::to_string(lpt)) +
               ": the port is not there or could not be opened");
      return NoPort;
    }
    SelectPort(base);
  } else {
    SelectStartPort();
  }
  if (!PortSelected()) {
    Complain("no parallel port could be opened");
    return NoPort;
  }
  AdapterStartup();
  SetEmergencyStop(AdapterEmergencyStop);
  SetCrashStop(AdapterCrashStop);
  run.adapterStarted = true;
  bool present = false;
  std::string searched = SelectedPortName();
  if (lpt != 0) {
    ReadAdapterId();  // both tries on the one port, as the start-up makes them
    present = ReadAdapterId();
  } else {
    present = SearchAdapter();
    if (SelectedPortName() != searched) searched += " or " + SelectedPortName();
  }
  if (!present) {
    Complain("no adapter answered on " + searched +
             ": check the cable and the adapter's supply, name the adapter's port with --port, "
             "or see what each port answers with z8prog --check-ports");
    return NoAdapter;
  }
  return Success;
}

// Program, auto and lock drive timed pulses: refused through a port that queues its writes.
bool PulsesRefused(const Run& run) {
  const BatchCommand command = run.line.command;
  if (command != BatchCommand::Program && command != BatchCommand::Auto &&
      command != BatchCommand::Lock)
    return false;
  if (!PortWritesQueued(settings.PortBase)) return false;
  Complain(SelectedPortName() + " is a USB parallel port: it queues its writes, so no pulse "
           "width at the pins is known and a chip could be programmed wrongly; " +
           run.line.name + " is refused on it (--risk-usb-timing allows it)");
  return true;
}

int RunCommand(Run& run) {
  const BatchLine& line = run.line;
  if (PulsesRefused(run)) return NoPort;
  switch (line.command) {
    case BatchCommand::Identify:
      break;
    case BatchCommand::Blank:
      if (!BlankStep(run)) return ChipFailed;
      break;
    case BatchCommand::Read: {
      // A range whose buffer side passes index 7FF is read as far as the buffer goes, and
      // the result says so.
      const uint16_t last = LastAddressRead();
      run.operation.end = last;
      RunStep(run, "read", "Read", ReadCells, [&] {
        ReadRange(static_cast<int16_t>(settings.StartDevice), static_cast<int16_t>(last),
                  static_cast<int16_t>(settings.StartBuffer));
        return true;
      });
      SetStep(run.operation, "write");
      if (!WriteOutput(line, run.output, last)) return FileProblem;
      break;
    }
    case BatchCommand::Verify:
      if (!VerifyStep(run)) return ChipFailed;
      break;
    case BatchCommand::Program:
      if (!ProgramStep(run) || !VerifyStep(run)) return ChipFailed;
      break;
    case BatchCommand::Auto:
      if (!BlankStep(run) || !ProgramStep(run) || !VerifyStep(run)) return ChipFailed;
      RunStep(run, "protect", "Protect", 0, [] {
        ProgramProtect();
        return true;
      });
      break;
    case BatchCommand::Lock:
      RunStep(run, line.lockOption.c_str(), line.lockOption == "protect" ? "Protect" : "Low noise",
              0, [&] {
                if (line.lockOption == "protect") ProgramProtect(); else ProgramLowNoise();
                return true;
              });
      break;
  }
  return Success;
}

int Perform(Run& run) {
  const BatchLine& line = run.line;
  if (const int status = OpenOutputs(run); status != Success) return status;
  std::string problem;
  if (run.operation.inputFile && !LoadStrictly(line, problem)) {
    SetStep(run.operation, "load");
    Complain(problem);
    return FileProblem;
  }
  if (line.serial) {
    if (const int status = TakeSerial(run); status != Success) return status;
  }
  int status = StartAdapter(run);
  if (status == Success) status = RunCommand(run);
  if (status == Success && line.serial) {
    SetStep(run.operation, "serial");
    std::string error;
    if (!StoreCounter(run.counter, run.operation.serial + 1, error)) {
      Complain("--serial " + error + " (the chip took number " +
               std::to_string(run.operation.serial) + ")");
      status = FileProblem;
    }
  }
  if (run.adapterStarted) AdapterShutdown();
  return status;
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
}

// The result line: "auto: ok, 2048 bytes, checksum 3F2A, serial 17, 16.7 s"; a failure
// names the step and the address: "auto: failed at verify, address 0123, ...".
// A stopped one says by what: "auto: stopped by SIGTERM during programming at 0270, ...",
// or "auto: failed at programming, address 0270, port LPT1 stopped answering, ...".
std::string ResultLine(const BatchLine& line, const ChipOperation& operation, int signal) {
  std::string text = line.name;
  if (!operation.option.empty()) text += " " + operation.option;
  const std::string address =
      operation.address >= 0 ? WordToHex(static_cast<uint16_t>(operation.address)) : "";
  if (operation.ok) {
    text += ": ok";
  } else if (signal != 0) {
    text += ": stopped by " + SignalName(signal) + " during " + operation.step;
    if (!address.empty()) text += " at " + address;
  } else {
    text += ": failed at " + operation.step;
    if (!address.empty()) text += ", address " + address;
    if (operation.stopped) text += ", port " + SelectedPortName() + " stopped answering";
  }
  if (line.command == BatchCommand::Identify) {
    text += ", " + SelectedPortName();
  } else if (line.command != BatchCommand::Lock && line.command != BatchCommand::Blank) {
    text += ", " + std::to_string(operation.end - operation.start + 1) + " bytes, checksum " +
            WordToHex(RangeChecksum(operation));
  }
  if (operation.hasSerial) text += ", serial " + std::to_string(operation.serial);
  return text + ", " + Seconds(OperationSeconds(operation));
}

// The result line or JSON object, and the journal line. `signal`: the signal that stopped
// the command, 0 when none did.
void Report(const BatchLine& line, const ChipOperation& operation, int signal) {
  JournalOperation(operation);
  if (line.json) {
    JsonObject fields = OperationFields(operation);
    if (signal != 0) fields.Add("signal", SignalName(signal));
    std::cout << fields.Text() << '\n' << std::flush;
  } else {
    std::cout << ResultLine(line, operation, signal) << '\n' << std::flush;
  }
}

// Where a sequence was cut short: the device address it was at, for those that go by address.
int32_t AddressCutShort() {
  switch (activity.kind) {
    case SequenceKind::Read: case SequenceKind::BlankCheck: case SequenceKind::Verify:
    case SequenceKind::Program:
      return activity.address;
    default:
      return -1;
  }
}

}  // namespace

int RunBatch(const BatchLine& line) {
  settings = Settings{};
  settings.DeviceTop = line.deviceTop;
  settings.StartDevice = line.start;
  settings.EndDevice = line.end;
  settings.StartBuffer = line.at;
  settings.LoadMethod = line.loadMethod;
  if (line.format != 0) settings.FileType = line.format;
  buffer.DataBuffer.fill(0xFF);  // bytes no file reaches are left erased
  ResetPulseTelemetry();  // the figures of this chip alone

  ChipOperation operation = BeginOperation(line.name);  // over the range just set
  operation.option = line.lockOption;
  operation.file = line.file;
  operation.inputFile = line.command == BatchCommand::Verify ||
                        line.command == BatchCommand::Program || line.command == BatchCommand::Auto;

  Run run{line, operation, {}, {}, false};
  EnableProgressBars(!line.quiet && StandardErrorIsTerminal());
  int status = Success;
  try {
    status = Perform(run);
  } catch (const ProgramEnded& end) {
    // Stopped by a signal or by a port that stopped answering (the adapter already parked by
    // the emergency stop where the port still answered): the chip still gets its result and
    // its journal line.
    EndProgressStep(false);
    StopProgressBars();
    AbandonOutput(run);
    ReleaseCounter(run.counter);
    operation.ok = false;
    operation.stopped = true;
    operation.address = AddressCutShort();
    const int signal = StoppedBySignal();
    Report(line, operation, signal);
    // A port lost in the middle is a port problem, as one that never opened.
    if (signal == 0 && !FatalMessage().empty()) throw ProgramEnded{NoPort};
    throw end;
  }
  StopProgressBars();
  AbandonOutput(run);
  ReleaseCounter(run.counter);
  operation.ok = status == Success;
  if (operation.ok) operation.step.clear();
  Report(line, operation, 0);
  if (!journal.problem.empty()) {
    Complain(journal.problem);
    journal.problem.clear();
    if (status == Success) status = FileProblem;
  }
  return status;
}
