#include "launch/entry.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "adapter/pulse_telemetry.h"
#include "adapter/stop_message.h"
#include "app/program_state.h"
#include "batch/batch_check.h"
#include "batch/batch_command_line.h"
#include "batch/batch_run.h"
#include "batch/one_line.h"
#include "device/burn_journal.h"
#include "platform/system/locked_files.h"
#include "launch/check_ports.h"
#include "launch/command_line.h"
#include "launch/port_guardian.h"
#include "platform/pc/backend.h"
#include "platform/pc/console.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/key_script.h"
#include "platform/pc/snapshots.h"
#include "platform/pc/pc.h"
#include "platform/pc/pc_state.h"
#include "platform/pc/pin_recording.h"
#include "platform/ports/real_ports.h"
#include "platform/pc/program_end.h"
#include "platform/system/real_time.h"
#include "platform/system/run_record.h"
#include "platform/terminal/terminal_backend.h"
#include "platform/pc/trace.h"
#include "sim/adapter_reading.h"
#include "sim/chip_file.h"
#include "sim/simulated_adapter.h"
#include "sim/simulated_pc.h"

namespace {

// The project's version, from the build (the package carries the same one).
constexpr const char* VersionText = "z8prog " Z8PROG_VERSION;

void Complain(std::string_view message) { std::cerr << "z8prog: " << OneLine(message) << '\n'; }

// A status of its own for output that could not be written: the help, the version or the
// port report lost is a failure, as a batch result that could not be written.
constexpr int OutputLostStatus = 4;

// Writes `text` (what it is: `what`) to standard output; the status to end with.
int Say(std::string_view text, std::string_view what, int status = 0) {
  std::string error;
  if (WriteStandardOutput(text, error)) return status;
  Complain("standard output: " + std::string(what) + " could not be written: " + error);
  return OutputLostStatus;
}

// The largest key script read: far beyond any typed session, small enough that a file
// without end (/dev/zero) is refused long before memory runs out.
constexpr size_t MaxKeyScriptBytes = 64u << 20;

enum class ReadResult { Whole, Failed, TooLarge };

// All of `file`, at most `limit` bytes.
ReadResult ReadWhole(std::FILE* file, std::string& text, size_t limit) {
  char block[4096];
  size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
    if (got > limit - text.size()) return ReadResult::TooLarge;
    text.append(block, got);
  }
  return std::ferror(file) == 0 ? ReadResult::Whole : ReadResult::Failed;
}

bool ReadKeyScript(const std::string& path, std::vector<ScriptStep>& script, std::string& error) {
  std::string text;
  ReadResult read = ReadResult::Failed;
  if (path == "-") {
    read = ReadWhole(stdin, text, MaxKeyScriptBytes);
  } else if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    read = ReadWhole(file, text, MaxKeyScriptBytes);
    std::fclose(file);
  }
  if (read == ReadResult::TooLarge) {
    error = "--keys " + path + ": longer than " + std::to_string(MaxKeyScriptBytes >> 20) +
            " MiB, not a key script";
    return false;
  }
  if (read != ReadResult::Whole) {
    error = "--keys " + path + (path == "-" ? ": cannot read standard input" : ": cannot read the file");
    return false;
  }
  if (ParseKeyScript(text, script, error)) return true;
  error = "--keys " + path + ": " + error;
  return false;
}

// Opens the trace file when one was asked for; false (with the message given) when it
// cannot be created.
bool OpenTraceFile(const std::string& path) {
  if (path.empty()) return true;
  OpenTrace(path);
  if (TraceEnabled()) return true;
  Complain("--trace " + path + ": cannot create the file");
  return false;
}

// Opens the pin recording when one was asked for; false (with the message given) when its
// file cannot be created.
bool OpenVcdFile(const std::string& path, PinClock clock) {
  if (OpenPinRecording(path, clock, ModelAdapterReading())) return true;
  Complain("--vcd " + path + ": cannot create the file");
  return false;
}

void ReportProblems(const std::vector<std::string>& problems) {
  for (const std::string& problem : problems) Complain(problem);
}

// What the crash path keeps of a simulated run: the chip, written back with system calls
// only.
struct CrashRecords {
  const SimulatedAdapter* adapter = nullptr;
  std::unique_ptr<CrashWriteBack> writeBack;
};
// The run's, while the program runs: the crash handler takes no argument, so this is how it
// finds the chip to write back.
const CrashRecords* crashRecords = nullptr;

void KeepRecordsOnCrash() {
  if (crashRecords == nullptr || crashRecords->adapter == nullptr || !crashRecords->writeBack)
    return;
  const SimulatedChip& chip = crashRecords->adapter->Chip();
  crashRecords->writeBack->Write(chip.memory.data(), chip.memory.size(), chip.protect,
                                 chip.lowNoise);
}

// Done before the program runs, while the names can still be made.
void KeepChipOnCrash(const SimulatedPc& simulated, CrashRecords& records) {
  if (!simulated.adapter || simulated.adapter->ChipFile().empty()) return;
  records.adapter = simulated.adapter.get();
  records.writeBack = std::make_unique<CrashWriteBack>(simulated.adapter->ChipFile());
  crashRecords = &records;
  SetCrashRecordKeeper(KeepRecordsOnCrash);
}

// The program run on the installed PC; the status it ended with.
int RunProgram(const std::function<void()>& program) {
  try {
    program();
    return 0;
  } catch (const ProgramEnded& end) {
    return end.status;
  } catch (const std::exception& failure) {
    // Nothing should get here; if it does, the socket still goes dead before the end.
    RunEmergencyStop();
    NoteFatalMessage(std::string("internal error: ") + failure.what());
    return 1;
  } catch (...) {
    RunEmergencyStop();
    NoteFatalMessage("internal error");
    return 1;
  }
}


// The ports and what was learnt opening them: simulated or the machine's own.
struct Ports {
  PcSetup setup;
  SimulatedPc simulated;
  std::vector<std::string> problems;
  std::array<std::string, 3> files;  // each LPT's device file, for the journal
  std::array<std::string, 3> listedFiles;  // each port the system lists, opened or not
  std::vector<PortToCheck> toCheck;  // every port, for --check-ports
  bool held = false;  // the ports could not be looked at: a port's holder would have made it wait
  bool chipKept = false;  // the simulated chip was written back already (by a batch command)
  CrashRecords crashRecords;  // what the crash path keeps of the simulated chip
};

// False with `error` set when the simulated PC cannot be built.
// `report`: the problems are said at once (the port check says them in its own lines).
// `riskUsbTiming`: programming through a USB port is allowed (--risk-usb-timing).
bool OpenPorts(bool sim, const SimOptions& options, const PortChoice& choice, bool report,
               bool riskUsbTiming, Ports& ports, std::string& error) {
  if (sim) {
    const bool built = BuildSimulatedPc(options, ports.simulated, error);
    ports.setup.ports = std::move(ports.simulated.ports);
    ports.setup.portBase = ports.simulated.portBase;
    for (int i = 0; i < 3; ++i) {
      if (!ports.setup.ports[i]) continue;
      ports.files[i] = ports.listedFiles[i] = "simulated";
      ports.toCheck.push_back({i + 1, "simulated", "", ports.setup.portBase[i], true, ""});
    }
    return built;
  }
  RealPorts real = OpenRealPorts(choice);
  ports.setup.ports = std::move(real.ports);
  ports.setup.portBase = real.portBase;
  if (!riskUsbTiming) ports.setup.writesQueued = real.usb;
  ports.files = real.files;
  ports.listedFiles = real.listedFiles;
  ports.problems = std::move(real.problems);
  ports.held = real.held;
  for (const RealPortInfo& port : real.listed) {
    ports.toCheck.push_back(
        {port.lpt, port.name, port.deviceFile, port.base, port.opened, port.problem, port.usb});
    const std::string name = port.name + " (" + port.deviceFile + ")";
    if (port.opened && port.usb)
      ports.problems.push_back(riskUsbTiming ? name + " is a USB parallel port: no pulse width at "
                                                      "its pins is known; programming allowed by "
                                                      "--risk-usb-timing"
                                             : UsbPortText(name));
  }
  if (report) ReportProblems(ports.problems);
  GuardPorts(ports.files, ports.setup.portBase, real.portFiles);
  return true;
}

// The run's journal, as the command line named it.
void OpenJournal(JournalState& journal, const std::string& path, const Ports& ports) {
  journal = JournalState{};
  journal.path = path;
  journal.version = VersionText;
  journal.portFiles = ports.files;
}

// Taking it all down, on every path: the screen as it was left, the terminal restored
// (the backend goes with the PC), the chip written back, then the messages. From the start
// of it to the end no stop signal can end the run.
// An output file cut short must not pass for a clean run: it ends the run with
// `cutShortStatus` (the full screen's 1, batch mode's 4) unless the run failed already;
// a used-up key script (`usedUpStatus`, the full screen's 3) counts as no failure. A stop
// by signal keeps its own status.
// `refusal` says why real-time scheduling was refused, if it was.
int TakeDown(Program& program, int status, Ports& ports, const std::string& traceFile,
             const std::string& vcdFile,
             const std::string& displayError, const std::string& refusal, int cutShortStatus,
             int usedUpStatus) {
  BlockEndingSignals();
  Adapter& adapter = program.adapter;
  JournalState& journal = program.state.journal;
  const auto outputCutShort = [&status, cutShortStatus, usedUpStatus](const std::string& message) {
    Complain(message);
    if (status == 0 || status == usedUpStatus) status = cutShortStatus;
  };
  TakeSnapshot();
  std::string snapshotError;
  const bool snapshotsWritten = CloseSnapshots(snapshotError);
  UninstallPc();
  ports.setup = PcSetup{};
  if (!displayError.empty()) Complain(displayError);
  if (StoppedBySignal() != 0)
    Complain(StopMessage(adapter.activity, StoppedBySignal(), !EmergencyStopCutShort()));
  std::string error;
  if (ports.simulated.adapter) {
    if (!ports.chipKept && !WriteBackChip(*ports.simulated.adapter, error)) outputCutShort(error);
    SetCrashRecordKeeper(nullptr);
    crashRecords = nullptr;
    ports.crashRecords = CrashRecords{};
    if (const int faults = FaultCount(*ports.simulated.adapter); faults != 0)
      Complain("the simulator saw " + std::to_string(faults) +
               (faults == 1 ? " electrical fault" : " electrical faults"));
  }
  if (!CloseTrace()) outputCutShort("--trace " + traceFile + ": could not be written in full");
  if (!ClosePinRecording()) outputCutShort("--vcd " + vcdFile + ": could not be written in full");
  if (!snapshotsWritten) outputCutShort(snapshotError);
  if (!FatalMessage().empty()) Complain(FatalMessage());
  if (!journal.notice.empty()) Complain(journal.notice);
  if (!journal.problem.empty()) outputCutShort(journal.problem);
  journal = JournalState{};
  ReportProblems(ports.problems);
  if (adapter.runPulseTelemetry.longPulses > 0)
    Complain("program pulses ran long: " +
             PulseTelemetryText(adapter.runPulseTelemetry, adapter.longPulseBound));
  adapter.longPulseBound = LongPulseMicroseconds;
  if (!refusal.empty()) Complain(refusal);
  RestoreStopSignals();
  return status;
}

}  // namespace

int RunPlatform(int argc, char** argv, Program& program,
                const std::function<void(Program&)>& frontEnd) {
  const Pc pc;
  ResetSequenceTiming();  // the process's scheduling, not the PC's

  CommandLine line;
  std::string error;
  if (!ParseCommandLine(argc, argv, line, error)) {
    Complain(error);
    return 2;
  }
  if (line.help) return Say(UsageText(), "the help");
  if (line.version) return Say(std::string(VersionText) + "\n", "the version");

  std::vector<ScriptStep> script;
  if (line.keys && !ReadKeyScript(line.keysFile, script, error)) {
    Complain(error);
    return 2;
  }
  // A journal that cannot be written is found before any chip operation can run unrecorded.
  bool notRegular = false;
  if (!line.journalFile.empty() && !JournalWritable(line.journalFile, notRegular, error)) {
    Complain("--journal " + error);
    return 2;
  }
  // Ready before the ports are opened: the guardian starts once they are, holding their files.
  const PortGuardian guardian(!line.sim, line.journalFile, VersionText);
  if (!OpenTraceFile(line.traceFile)) return 2;
  // The real clock wherever waits take real time: real ports, a terminal, --real-time.
  const bool realClock = !line.sim || (!line.checkPorts && (!line.keys || line.realTime));
  if (!OpenVcdFile(line.vcdFile, realClock ? PinClock::Real : PinClock::Virtual)) {
    CloseTrace();
    return 2;
  }
  if (!OpenSnapshots(line.screenFile, line.attrsFile, error)) {
    CloseTrace();
    ClosePinRecording();
    Complain(error);
    return 2;
  }

  Ports ports;
  int status = 0;
  if (!OpenPorts(line.sim, line.simOptions, {}, !line.checkPorts, line.riskUsbTiming, ports, error)) {
    Complain(error);
    status = 1;
  }
  StartPinRecordingClock();
  OpenJournal(program.state.journal, line.journalFile, ports);

  // The display: the key script or the terminal; the port check needs neither.
  std::string displayError;
  std::string refusal;  // why real-time scheduling was refused, if it was
  if (status == 0 && line.checkPorts) {
    // Each listed port's line says what its problem is.
    if (!ports.toCheck.empty()) ports.problems.clear();
    InstallStopSignals();
    ports.setup.backend = MakeHeadlessBackend({}, false);
    InstallPc(std::move(ports.setup));
    std::ostringstream report;
    status = CheckPorts(program.adapter, ports.toCheck,
                        ports.problems.empty() ? "" : ports.problems.front(), report);
    if (ports.held) status = PortStoppedStatus;  // the ports' own problem, not the adapter's
    report << RealTimeCheckText() << '\n';
    status = Say(report.str(), "the port report", status);
    ports.problems.clear();
  } else if (status == 0) {
    if (line.keys)
      ports.setup.backend = MakeHeadlessBackend(std::move(script), line.realTime);
    else
      ports.setup.backend = OpenTerminalBackend(displayError, !ports.problems.empty());
    if (!ports.setup.backend) status = 1;
  }

  if (status == 0 && !line.checkPorts) {
    // Where waits take real time, chip sequences go ahead of other work on the machine.
    SetSequenceTiming(line.keys && !line.realTime ? SequenceTiming::Off : SequenceTiming::RealTime);
    program.adapter.longPulseBound = LongPulseBoundFromEnvironment(LongPulseMicroseconds);
    KeepChipOnCrash(ports.simulated, ports.crashRecords);
    InstallStopSignals();
    InstallPc(std::move(ports.setup));
    status = RunProgram([&program, &frontEnd] { frontEnd(program); });
    refusal = RealTimeRefusal();
    ResetSequenceTiming();
  }
  return TakeDown(program, status, ports, line.traceFile, line.vcdFile, displayError, refusal, 1,
                  3);
}

namespace {

constexpr int BatchFileProblem = 4;  // a file batch mode could not read or write

// The simulated chip written back before the command's result, so that the result can say
// when it could not be.
bool KeepBatchChip(Ports& ports, std::string& error) {
  if (!ports.simulated.adapter) return true;
  ports.chipKept = true;
  return WriteBackChip(*ports.simulated.adapter, error);
}

}  // namespace

int RunBatchPlatform(int argc, char** argv, Program& program) {
  const Pc pc;
  ResetSequenceTiming();  // the process's scheduling, not the PC's

  CommandLine line;
  BatchLine batchLine;
  std::string error;
  if (!ParseBatchCommandLine(argc, argv, line, batchLine, error)) {
    Complain(error);
    return 2;
  }
  if (batchLine.help) return Say(BatchUsageText(), "the help");
  if (batchLine.command == BatchCommand::Check) return RunCheck(batchLine, program.Load());  // no PC
  // Ready before the ports are opened: the guardian starts once they are, holding their files.
  const PortGuardian guardian(!line.sim, batchLine.journalFile, VersionText);
  if (!OpenTraceFile(line.traceFile)) return BatchFileProblem;
  // Real ports run on the real clock; the simulator on the virtual one unless asked.
  const bool realWaits = line.realTime || !line.sim;
  if (!OpenVcdFile(line.vcdFile, realWaits ? PinClock::Real : PinClock::Virtual)) {
    CloseTrace();
    return BatchFileProblem;
  }

  // Only the port the command drives is opened and claimed (all of them for the search).
  PortChoice choice;
  if (batchLine.portLpt != 0) choice.onlyIndex = batchLine.portLpt - 1;
  choice.onlyFile = batchLine.portFile;
  Ports ports;
  int status = 0;
  if (!OpenPorts(line.sim, line.simOptions, choice, true, line.riskUsbTiming, ports, error)) {
    Complain(error);
    status = BatchFileProblem;
  }
  StartPinRecordingClock();
  ports.problems.clear();  // said once, before the command: nothing hides them there
  batchLine.listedPorts = ports.listedFiles;
  if (status == 0 && !batchLine.portFile.empty()) {
    // The device file's LPT (parportN is LPT(N+1)); -1: it is not among the opened ports.
    batchLine.portLpt = -1;
    for (int i = 0; i < 3; ++i)
      if (ports.files[i] == batchLine.portFile && ports.setup.ports[i]) batchLine.portLpt = i + 1;
  }
  OpenJournal(program.state.journal, batchLine.journalFile, ports);

  std::string refusal;  // why real-time scheduling was refused, if it was
  if (status == 0) {
    // Where waits take real time, chip sequences go ahead of other work on the machine.
    ports.setup.backend = MakeHeadlessBackend({}, realWaits);
    SetSequenceTiming(realWaits ? SequenceTiming::RealTime : SequenceTiming::Off);
    program.adapter.longPulseBound = LongPulseBoundFromEnvironment(LongPulseMicroseconds);
    KeepChipOnCrash(ports.simulated, ports.crashRecords);
    InstallStopSignals();
    InstallPc(std::move(ports.setup));
    int batchStatus = 0;
    status = RunProgram([&program, &batchLine, &batchStatus, &ports] {
      batchStatus = RunBatch(program.operations, program.Load(), batchLine,
                             [&ports](std::string& error) { return KeepBatchChip(ports, error); });
    });
    if (status == 0) status = batchStatus;
    refusal = RealTimeRefusal();
    ResetSequenceTiming();
  }
  return TakeDown(program, status, ports, line.traceFile, line.vcdFile, {}, refusal,
                  BatchFileProblem, 0);
}
