#include "launch/entry.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "adapter/pulse_telemetry.h"
#include "launch/check_ports.h"
#include "launch/command_line.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/key_script.h"
#include "platform/headless/snapshots.h"
#include "platform/pc_state.h"
#include "platform/ports/real_ports.h"
#include "platform/program_end.h"
#include "platform/real_time.h"
#include "platform/terminal/terminal_backend.h"
#include "platform/trace.h"
#include "sim/simulated_pc.h"

namespace {

// The project's version, from the build (the package carries the same one).
constexpr const char* VersionText = "z8prog " Z8PROG_VERSION;

void Complain(std::string_view message) { std::cerr << "z8prog: " << message << '\n'; }

// Everything the platform keeps, back to a freshly started PC with nothing open.
void ResetPlatform() {
  UninstallPc();
  CloseTrace();
  std::string ignored;
  CloseSnapshots(ignored);
  ResetStopState();
  ResetSequenceTiming();
  ResetConsole();
  ClearVideoMemory();
  ResetCursorType();
  ResetPortShadows();
}

// All of `file`; false when a read failed (a folder, an I/O error).
bool ReadWhole(std::FILE* file, std::string& text) {
  char block[4096];
  size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, got);
  return std::ferror(file) == 0;
}

bool ReadKeyScript(const std::string& path, std::vector<ScriptStep>& script, std::string& error) {
  std::string text;
  bool read = false;
  if (path == "-") {
    read = ReadWhole(stdin, text);
  } else if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    read = ReadWhole(file, text);
    std::fclose(file);
  }
  if (!read) {
    error = "--keys " + path + (path == "-" ? ": cannot read standard input" : ": cannot read the file");
    return false;
  }
  if (ParseKeyScript(text, script, error)) return true;
  error = "--keys " + path + ": " + error;
  return false;
}

void ReportProblems(const std::vector<std::string>& problems) {
  for (const std::string& problem : problems) Complain(problem);
}

// The program run on the installed PC; the status it ended with.
int RunProgram(void (*program)()) {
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

}  // namespace

int RunPlatform(int argc, char** argv, void (*program)()) {
  ResetPlatform();

  CommandLine line;
  std::string error;
  if (!ParseCommandLine(argc, argv, line, error)) {
    Complain(error);
    return 2;
  }
  if (line.help) {
    std::cout << UsageText;
    return 0;
  }
  if (line.version) {
    std::cout << VersionText << '\n';
    return 0;
  }

  std::vector<ScriptStep> script;
  if (line.keys && !ReadKeyScript(line.keysFile, script, error)) {
    Complain(error);
    return 2;
  }
  if (!line.traceFile.empty()) {
    OpenTrace(line.traceFile);
    if (!TraceEnabled()) {
      Complain("--trace " + line.traceFile + ": cannot create the file");
      return 2;
    }
  }
  if (!OpenSnapshots(line.screenFile, line.attrsFile, error)) {
    CloseTrace();
    Complain(error);
    return 2;
  }

  // The ports: simulated or the machine's own.
  PcSetup setup;
  SimulatedPc simulated;
  std::vector<std::string> portProblems;
  std::vector<PortToCheck> portsToCheck;
  int status = 0;
  if (line.sim) {
    if (!BuildSimulatedPc(line.simOptions, simulated, error)) {
      Complain(error);
      status = 1;
    }
    setup.ports = std::move(simulated.ports);
    setup.portBase = simulated.portBase;
    for (int i = 0; i < 3; ++i)
      if (setup.ports[i]) portsToCheck.push_back({i + 1, "simulated", "", setup.portBase[i], true, ""});
  } else {
    RealPorts real = OpenRealPorts();
    setup.ports = std::move(real.ports);
    setup.portBase = real.portBase;
    for (const RealPortInfo& port : real.listed)
      portsToCheck.push_back({port.lpt, port.name, port.deviceFile, port.base, port.opened, port.problem});
    portProblems = std::move(real.problems);
    if (line.checkPorts) {
      if (!real.listed.empty()) portProblems.clear();  // each port's line says it
    } else {
      ReportProblems(portProblems);
    }
  }

  // The display: the key script or the terminal; the port check needs neither.
  std::string displayError;
  std::string refusal;  // why real-time scheduling was refused, if it was
  if (status == 0 && line.checkPorts) {
    InstallStopSignals();
    setup.backend = MakeHeadlessBackend({}, false);
    InstallPc(std::move(setup));
    status = CheckPorts(portsToCheck, portProblems.empty() ? "" : portProblems.front(), std::cout);
    portProblems.clear();
  } else if (status == 0) {
    if (line.keys)
      setup.backend = MakeHeadlessBackend(std::move(script), line.realTime);
    else
      setup.backend = OpenTerminalBackend(displayError);
    if (!setup.backend) status = 1;
  }

  if (status == 0 && !line.checkPorts) {
    // Where waits take real time, chip sequences go ahead of other work on the machine.
    SetSequenceTiming(line.keys && !line.realTime ? SequenceTiming::Off : SequenceTiming::RealTime);
    InstallStopSignals();
    InstallPc(std::move(setup));
    status = RunProgram(program);
    refusal = RealTimeRefusal();
    ResetSequenceTiming();
  }

  // Taking it all down, on every path: the screen as it was left, the terminal restored
  // (the backend goes with the PC), the chip written back, then the messages.
  // An output file cut short must not pass for a clean run.
  const auto outputCutShort = [&status](const std::string& message) {
    Complain(message);
    if (status == 0) status = 1;
  };
  TakeSnapshot();
  std::string snapshotError;
  const bool snapshotsWritten = CloseSnapshots(snapshotError);
  UninstallPc();
  setup = PcSetup{};
  RestoreStopSignals();
  if (!displayError.empty()) Complain(displayError);
  if (simulated.adapter) {
    if (!WriteBackChip(*simulated.adapter, error)) outputCutShort(error);
    if (const int faults = FaultCount(*simulated.adapter); faults != 0)
      Complain("the simulator saw " + std::to_string(faults) +
               (faults == 1 ? " electrical fault" : " electrical faults"));
  }
  if (!CloseTrace()) outputCutShort("--trace " + line.traceFile + ": could not be written in full");
  if (!snapshotsWritten) outputCutShort(snapshotError);
  if (!FatalMessage().empty()) Complain(FatalMessage());
  ReportProblems(portProblems);
  if (runPulseTelemetry.longPulses > 0)
    Complain("program pulses ran long: " + PulseTelemetryText(runPulseTelemetry));
  if (!refusal.empty()) Complain(refusal);
  return status;
}
