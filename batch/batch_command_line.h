// The command line of batch mode: `z8prog COMMAND [OPTIONS]`, one chip operation without
// the full screen. The options that choose how the PC is provided (--sim*, --trace,
// --real-time) are the full-screen program's and are read by the launcher; this reads the
// rest.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class BatchCommand { Identify, Blank, Read, Verify, Program, Auto, Lock };

struct BatchLine {
  BatchCommand command = BatchCommand::Identify;
  std::string name;          // the command word
  std::string file;          // read: OUT; verify, program, auto: the input file
  std::string lockOption;    // lock: protect or lownoise
  int portLpt = 0;           // --port LPT1..3; 0: the start-up search; -1: the device file
                             // named by portFile is not among the ports opened
  std::string portFile;      // --port /dev/parportN
  uint16_t deviceTop = 2047; // --device: 2047 z86e08, 1023 z86e04
  char format = 0;           // --format: 'H' ihex, 'S' srec, 'B' bin; 0: by the file's name
  bool rangeGiven = false;
  uint16_t start = 0, end = 0;
  bool atGiven = false;
  uint16_t at = 0;           // --at: the buffer index of START (default START itself)
  uint16_t loadMethod = 3;   // --load: 1 odd, 2 even, 3 all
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

// Reads the command and its options from `args` (the command word first). False with
// `error` set to one line naming the bad option or value. The range is judged by the
// dialogs' range rule, which reads the settings: DeviceTop and the range are set there.
bool ParseBatchCommandLine(const std::vector<std::string>& args, BatchLine& line,
                           std::string& error);

// The file format for `name` by its extension ('H', 'S', 'B'), 0 when the name tells none.
char FormatByName(std::string_view name);

// The help of batch mode: its commands, its options and its exit statuses, each a block of
// lines that the full screen's --help shows too; and the whole of `z8prog COMMAND --help`.
extern const std::string_view BatchCommandsHelp;
extern const std::string_view BatchOptionsHelp;
extern const std::string_view BatchExitHelp;
std::string BatchUsageText();
