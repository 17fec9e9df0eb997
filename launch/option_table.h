// The one table of the command line's options, read with getopt_long for both front ends:
// each option's name, its value and what that value must be, which front ends take it, and
// its lines in --help. `--opt value` and `--opt=value` are the same; `--` ends the options;
// an option is taken only as written in full (no abbreviations). What an option means
// together with others (which command takes which) is the front ends' rules, in plain code
// beside this (launch/command_line.cpp, batch/batch_command_line.cpp).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch_command_line.h"
#include "launch/command_line.h"

// Where an option is taken; a flag may also be `Repeated`.
enum OptionPlace : unsigned {
  FullScreen = 1,  // the full-screen program and --check-ports
  Commands = 2,    // the batch commands
  Everywhere = FullScreen | Commands,
  Repeated = 4,    // an option with a value that may be given more than once
};

// What one reading of the command line found.
struct Options {
  CommandLine pc;    // the full screen's options, and the PC that both front ends build
  BatchLine batch;   // the commands' options
  std::vector<std::string> operands;  // the arguments that are not options, in order
  std::vector<int> given;             // how often each option of the table was given
  bool Given(std::string_view name) const;  // `name` without its leading "--"
};

struct OptionRow {
  const char* name;      // the long name, without "--"
  char letter;           // the one-letter form (-h), 0: none
  const char* value;     // the value's name in --help; nullptr: a flag, which takes none
  unsigned place;        // OptionPlace bits
  const char* expected;  // what the value must be, for the messages
  bool (*take)(Options& options, const std::string& value);  // false: a bad value
  const char* help;      // its --help lines for the full screen; nullptr: not listed there
  const char* commandHelp;  // its lines for the commands; nullptr: not listed; SimulatedPc:
                            // one of the options that one entry names together
};
inline constexpr const char* SimulatedPc = "\x01";

const std::vector<OptionRow>& OptionTable();

// Reads argv[1] on as the front end `place` (FullScreen or Commands) takes it. False with
// `error` set to one line naming the option and what it expected (without the hint to
// --help, which the front end adds). --help and --version end the reading at once.
bool ReadOptions(int argc, char** argv, OptionPlace place, Options& options, std::string& error);

// The --help lines of the options that `place` takes.
std::string OptionsHelp(OptionPlace place);
