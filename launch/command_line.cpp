#include "launch/command_line.h"

#include <string>
#include <string_view>

#include "batch/batch_command_line.h"
#include "launch/option_table.h"

namespace {

constexpr std::string_view Hint = "; try z8prog --help";

// The rules of the simulated PC, the same for both front ends.
bool SimulatedPcRules(const Options& options, std::string& error) {
  for (const OptionRow& row : OptionTable()) {
    if (std::string_view(row.name).starts_with("sim-") && options.Given(row.name) &&
        !options.pc.sim) {
      error = std::string("--") + row.name + ": only with --sim";
      return false;
    }
  }
  const SimOptions& sim = options.pc.simOptions;
  if (sim.adapterPort > sim.ports) {
    error = "--sim-adapter " + std::to_string(sim.adapterPort) +
            ": the simulated PC lists only " + std::to_string(sim.ports) +
            (sim.ports == 1 ? " port" : " ports");
    return false;
  }
  return true;
}

bool FullScreenRules(const Options& options, std::string& error) {
  const CommandLine& line = options.pc;
  if (!options.operands.empty()) {
    const std::string& word = options.operands.front();
    // A command given after an option, or a word that is no command at all.
    error = IsBatchCommand(word)
                ? "\"" + word + "\" is a command: it comes first, as in z8prog " + word +
                      " [OPTIONS]"
                : "unknown command \"" + word + "\"; the commands are " + BatchCommandWords();
    return false;
  }
  if (line.checkPorts && (line.keys || line.realTime || !line.screenFile.empty() ||
                          !line.attrsFile.empty() || line.riskUsbTiming)) {
    // --journal is for the guardian's line, should the check be killed.
    error = "--check-ports: takes only --sim, its options, --trace, --vcd and --journal";
    return false;
  }
  if (line.realTime && !line.keys) {
    error = "--real-time: only with --keys";
    return false;
  }
  return SimulatedPcRules(options, error);
}

// Check touches no port and writes no record: the options of a PC, a port or a record are
// refused rather than silently dropped.
bool CheckCommandRules(const Options& options, std::string& error) {
  for (const OptionRow& row : OptionTable()) {
    const std::string_view name = row.name;
    const bool taken = name == "format" || name == "device" || name == "range" || name == "at" ||
                       name == "load" || name == "serial" || name == "json" || name == "help";
    if (!taken && options.Given(name)) {
      error = "--" + std::string(name) + ": not used by check, which touches no port";
      return false;
    }
  }
  return true;
}

// The rules of the PC a command runs on; the command's own are CheckBatchLine's.
bool CommandPcRules(const Options& options, std::string& error) {
  if (!SimulatedPcRules(options, error)) return false;
  // Real ports run on the real clock anyway, as the terminal does for the full screen.
  if (options.pc.realTime && !options.pc.sim) {
    error = "--real-time: only with --sim";
    return false;
  }
  if (options.pc.sim && !options.batch.portFile.empty()) {
    error = "--port " + options.batch.portFile +
            ": a device file names a real port; with --sim give LPT1 to LPT3";
    return false;
  }
  return true;
}

}  // namespace

std::string UsageText() {
  return std::string(
             "usage: z8prog [--sim [SIM OPTIONS]] [--keys FILE] [--screen FILE] [--attrs FILE]\n"
             "              [--trace FILE] [--vcd FILE] [--real-time] [--journal FILE]\n"
             "              [--risk-usb-timing]\n"
             "       z8prog --check-ports [--sim [SIM OPTIONS]] [--trace FILE] [--vcd FILE]\n"
             "       z8prog COMMAND [OPTIONS]\n"
             "       z8prog -h | --help | -V | --version\n"
             "\n"
             "Programs Z86E04 and Z86E08 chips through the adapter on a parallel port.\n"
             "Without --sim the machine's parallel ports become LPT1 to LPT3.\n"
             "Without a command the full-screen program runs.\n"
             "A value follows its option as --port LPT2 or --port=LPT2; -- ends the options.\n"
             "\n"
             "options of the full-screen program:\n") +
         OptionsHelp(FullScreen) +
         "\n"
         "Exit status: 0 the program ended by itself; 1 the PC could not be provided, or\n"
         "the trace, the VCD, a snapshot file or the simulated chip could not be written\n"
         "in full; 2 a bad command line; 3 the key script was used up; 5 a port stopped\n"
         "answering; 128 + N stopped by signal N.\n"
         "\n"
         "commands, one chip operation each without the full screen:\n" +
         std::string(BatchCommandsHelp) + "\noptions of the commands:\n" +
         OptionsHelp(Commands) + "\n" + std::string(BatchExitHelp);
}

std::string BatchUsageText() {
  return std::string(
             "usage: z8prog COMMAND [OPTIONS]\n"
             "\n"
             "Runs one chip operation without the full screen, for scripts and production "
             "lines.\n"
             "\n"
             "commands:\n") +
         std::string(BatchCommandsHelp) + "\noptions:\n" + OptionsHelp(Commands) + "\n" +
         std::string(BatchExitHelp);
}

bool ParseCommandLine(int argc, char** argv, CommandLine& line, std::string& error) {
  Options options;
  const bool read = ReadOptions(argc, argv, FullScreen, options, error) &&
                    (options.pc.help || options.pc.version || FullScreenRules(options, error));
  line = options.pc;
  if (!read) error += Hint;
  return read;
}

bool ParseBatchCommandLine(int argc, char** argv, CommandLine& pc, BatchLine& batch,
                           std::string& error) {
  Options options;
  // Read from the command word on, which stands in the place of the program's name.
  bool read = argc >= 2 && ReadOptions(argc - 1, argv + 1, Commands, options, error);
  if (read && !options.batch.help) {
    read = (std::string_view(argv[1]) == "check" ? CheckCommandRules(options, error)
                                                 : CommandPcRules(options, error)) &&
           CheckBatchLine(argv[1], options.operands, options.batch, error);
  }
  pc = options.pc;
  batch = options.batch;
  if (!read) error += Hint;
  return read;
}
