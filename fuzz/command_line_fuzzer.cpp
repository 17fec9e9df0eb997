// libFuzzer target: the command line. The input's bytes split at NUL bytes are the
// arguments. A refused line gives a message; a line that is taken is written back as
// options in a canonical form, once with each value as the next argument and once after
// '=', and must be taken again to the same result both times.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "launch/command_line.h"

namespace {

bool Parse(std::vector<std::string> args, CommandLine& line, std::string& error) {
  args.insert(args.begin(), "z8prog");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  line = CommandLine{};
  error.clear();
  return ParseCommandLine(static_cast<int>(args.size()), argv.data(), line, error);
}

std::vector<std::string> Canonical(const CommandLine& line, bool joined) {
  std::vector<std::string> args;
  // An option with its value, as two arguments or as one.
  const auto add = [&](const std::string& option, const std::string& value) {
    if (joined) {
      args.push_back(option + "=" + value);
    } else {
      args.insert(args.end(), {option, value});
    }
  };
  if (line.checkPorts) args.push_back("--check-ports");
  if (line.sim) {
    args.push_back("--sim");
    add("--sim-ports", std::to_string(line.simOptions.ports));
    add("--sim-adapter", std::to_string(line.simOptions.adapterPort));
    if (!line.simOptions.chipFile.empty()) add("--sim-chip", line.simOptions.chipFile);
    for (const WeakByte& weak : line.simOptions.weak) {
      char text[32];
      std::snprintf(text, sizeof text, "%X:%d", unsigned{weak.address}, weak.pulses);
      add("--sim-weak", text);
    }
    for (const uint16_t address : line.simOptions.drift) {
      char text[16];
      std::snprintf(text, sizeof text, "%X", unsigned{address});
      add("--sim-drift", text);
    }
    add("--sim-late-id", std::to_string(line.simOptions.lateIdentifications));
  }
  if (line.keys) add("--keys", line.keysFile);
  if (line.realTime) args.push_back("--real-time");
  if (!line.screenFile.empty()) add("--screen", line.screenFile);
  if (!line.attrsFile.empty()) add("--attrs", line.attrsFile);
  if (!line.traceFile.empty()) add("--trace", line.traceFile);
  if (!line.vcdFile.empty()) add("--vcd", line.vcdFile);
  if (!line.journalFile.empty()) add("--journal", line.journalFile);
  return args;
}

bool Same(const CommandLine& a, const CommandLine& b) {
  if (a.simOptions.weak.size() != b.simOptions.weak.size()) return false;
  for (size_t i = 0; i < a.simOptions.weak.size(); ++i)
    if (a.simOptions.weak[i].address != b.simOptions.weak[i].address ||
        a.simOptions.weak[i].pulses != b.simOptions.weak[i].pulses)
      return false;
  return a.help == b.help && a.version == b.version && a.checkPorts == b.checkPorts &&
         a.sim == b.sim &&
         a.simOptions.ports == b.simOptions.ports &&
         a.simOptions.adapterPort == b.simOptions.adapterPort &&
         a.simOptions.chipFile == b.simOptions.chipFile &&
         a.simOptions.drift == b.simOptions.drift &&
         a.simOptions.lateIdentifications == b.simOptions.lateIdentifications && a.keys == b.keys &&
         a.keysFile == b.keysFile && a.realTime == b.realTime && a.screenFile == b.screenFile &&
         a.attrsFile == b.attrsFile && a.traceFile == b.traceFile && a.vcdFile == b.vcdFile &&
         a.journalFile == b.journalFile;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) args.emplace_back();
    else args.back() += static_cast<char>(data[i]);
  }
  CommandLine line;
  std::string error;
  if (!Parse(args, line, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (!error.empty()) std::abort();
  if (line.help || line.version) return 0;  // the rest of the line is not read
  if (line.simOptions.ports < 1 || line.simOptions.ports > 3 || line.simOptions.adapterPort < 0 ||
      line.simOptions.adapterPort > line.simOptions.ports)
    std::abort();
  for (const bool joined : {false, true}) {
    CommandLine again;
    if (!Parse(Canonical(line, joined), again, error) || !Same(line, again)) std::abort();
  }
  return 0;
}
