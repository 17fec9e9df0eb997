// The command line of batch mode: `z8prog COMMAND [OPTIONS]`, one chip operation without
// the full screen. The launcher reads the options from the one option table into a
// BatchLine (and the PC's into its CommandLine); the rules here say which command takes
// which of them.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "device/operation_range.h"
#include "state/chip_types.h"

// Check loads its file as Program would and touches no port.
enum class BatchCommand { Identify, Blank, Read, Verify, Program, Auto, Lock, Check };

struct BatchLine {
  BatchCommand command = BatchCommand::Identify;
  std::string name;          // the command word
  std::string file;          // read: OUT; verify, program, auto, check: the input file; "-": standard
                             // output (read) or input (the others)
  std::string lockOption;    // lock: protect or lownoise
  int portLpt = 0;           // --port LPT1..3; 0: the start-up search; -1: the device file
                             // named by portFile is not among the ports opened
  std::string portFile;      // --port /dev/parportN
  // Each LPT's device file as the system lists it, "simulated" on --sim, "" where the system
  // lists none: set by the platform's start-up, whatever --port chose.
  std::array<std::string, 3> listedPorts;
  uint16_t deviceTop = DefaultChip.Top();  // --device: the chip type's top (chip_types.h)
  char format = 0;           // --format: 'H' ihex, 'S' srec, 'B' bin; 0: by the file's name
  bool rangeGiven = false;
  uint16_t start = 0, end = 0;
  bool atGiven = false;
  uint16_t at = 0;           // --at: the buffer index of START (default START itself)
  uint16_t loadMethod = 3;   // --load: 1 odd, 2 even, 3 all
  bool loadGiven = false;
  bool serial = false;
  uint16_t serialAddress = 0;
  int serialBytes = 0;       // 1 to 4, big-endian
  std::string serialFile;
  std::string journalFile;
  bool quiet = false;
  bool json = false;
  bool help = false;
};

// Whether `word` is a batch command (the first argument of a batch run).
bool IsBatchCommand(std::string_view word);
// The command words, as "identify, blank, ... and check", for messages.
std::string BatchCommandWords();

// The command `word` with its `operands` (the arguments that are not options), over the
// options read into `line` already: which command takes which option, and the defaults
// that follow. False with `error` set to one line naming what is wrong. The range is judged
// by the dialogs' range rule.
bool CheckBatchLine(const std::string& word, const std::vector<std::string>& operands,
                    BatchLine& line, std::string& error);

// The command's range: --range START-END on the --device, START at buffer index --at.
inline OperationRange BatchRange(const BatchLine& line) {
  return {line.start, line.end, line.at, line.deviceTop};
}

// Whether the command's file is standard input or output.
inline bool IsStandardStream(const BatchLine& line) {
  return line.file == "-" && line.command != BatchCommand::Lock;
}

// The file format for `name` by its extension ('H', 'S', 'B'), 0 when the name tells none.
char FormatByName(std::string_view name);

// The help of batch mode: its commands and its exit statuses, each a block of lines that
// the full screen's --help shows too (the options' lines come from the option table).
extern const std::string_view BatchCommandsHelp;
extern const std::string_view BatchExitHelp;
