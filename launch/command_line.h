// The command line, which only chooses how the PC is provided (never a program setting).
#pragma once
#include <string>
#include <string_view>

#include "sim/simulated_pc.h"

struct CommandLine {
  bool help = false;
  bool version = false;
  bool checkPorts = false;  // --check-ports: report the ports and the adapter, then end
  bool sim = false;
  SimOptions simOptions;
  bool keys = false;
  std::string keysFile;  // "-": standard input
  bool realTime = false;
  std::string screenFile;  // empty: none asked for
  std::string attrsFile;
  std::string traceFile;
  std::string journalFile;  // the burn journal, one line per device operation; empty: none
  bool riskUsbTiming = false;  // --risk-usb-timing: program through a USB port all the same
};

// The options of the command line that choose how the PC is provided (--sim*, --trace),
// which batch commands take as the full screen does.
bool IsPcOption(std::string_view option);
// Whether the PC option `option` takes a value.
bool PcOptionTakesValue(std::string_view option);

// False with `error` set to one line naming the bad option or value. --help and --version
// end the reading at once.
bool ParseCommandLine(int argc, char** argv, CommandLine& line, std::string& error);

// The --help text: the full screen's options, then the commands with theirs.
std::string UsageText();
