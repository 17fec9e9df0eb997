// The command line, which only chooses how the PC is provided (never a program setting).
#pragma once
#include <string>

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
  std::string vcdFile;  // --vcd: the pin recording; empty: none
  std::string journalFile;  // the burn journal, one line per device operation; empty: none
  bool riskUsbTiming = false;  // --risk-usb-timing: program through a USB port all the same
};

struct BatchLine;

// The full screen's command line. False with `error` set to one line naming the bad option
// or value, what it expected, and the hint to --help. --help and --version end the reading
// at once.
bool ParseCommandLine(int argc, char** argv, CommandLine& line, std::string& error);

// A batch command's line, argv[1] being the command: the PC it runs on into `pc`, the rest
// into `batch`. False with `error` set as above.
bool ParseBatchCommandLine(int argc, char** argv, CommandLine& pc, BatchLine& batch,
                           std::string& error);

// The --help text: the full screen's options, then the commands with theirs.
std::string UsageText();
// The whole of `z8prog COMMAND --help`.
std::string BatchUsageText();
