#include "batch/batch_command_line.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "buffer/data_buffer.h"
#include "device/operation_range.h"
#include "screen/hex_text.h"

namespace {

constexpr uint16_t HighestBufferIndex = DataBufferTop;

struct CommandWord {
  std::string_view word;
  BatchCommand command;
  bool takesFile;
};
constexpr std::array<CommandWord, 8> Commands = {{
    {"identify", BatchCommand::Identify, false},
    {"blank", BatchCommand::Blank, false},
    {"read", BatchCommand::Read, true},
    {"verify", BatchCommand::Verify, true},
    {"program", BatchCommand::Program, true},
    {"auto", BatchCommand::Auto, true},
    {"lock", BatchCommand::Lock, true},
    {"check", BatchCommand::Check, true},
}};

std::string Lower(std::string_view text) {
  std::string lower(text);
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF, which a plain char can hold for non-ASCII text.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

const std::string_view BatchCommandsHelp =
    "  identify            start-up and identification: did the adapter answer?\n"
    "  blank               blank check of the whole device\n"
    "  read                read OUT: reads the range, writes OUT (ihex, srec or bin)\n"
    "  verify              verify FILE: loads FILE, compares the range with the chip\n"
    "  program             program FILE: loads FILE, programs the range, verifies it\n"
    "  auto                auto FILE: blank check, program, verify and protect\n"
    "  lock                lock protect, lock lownoise: programs one option\n"
    "  check               check FILE: loads FILE as program would and reports its range,\n"
    "                      bytes, checksum and SHA-256; no port or chip is touched\n"
    "A FILE of - is standard input, an OUT of - standard output (then give --format).\n";

const std::string_view BatchExitHelp =
    "exit status of a command: 0 success; 1 the chip operation failed; 2 bad command line\n"
    "(also a --serial number over the file's data, a journal that is no regular file);\n"
    "3 no adapter answered; 4 a file could not be read, parsed or written, or standard\n"
    "output could not take the result; 5 the port could not be opened or claimed, stopped\n"
    "answering during the command, or is a USB port that program, auto and lock refuse;\n"
    "128 + N stopped by signal N (the adapter parked).\n";

// The match is exact, so "Read" with a capital is not a command.
bool IsBatchCommand(std::string_view word) {
  return std::any_of(Commands.begin(), Commands.end(),
                     [&](const CommandWord& c) { return c.word == word; });
}

std::string BatchCommandWords() {
  std::string words;
  for (size_t i = 0; i < Commands.size(); ++i)
    words += (i == 0 ? "" : i + 1 == Commands.size() ? " and " : ", ") + std::string(Commands[i].word);
  return words;
}

// Judges by the text after the last dot, ignoring case: "OUT.HEX" gives 'H', while "dump", "-" and
// an unlisted extension give 0, meaning unknown.
char FormatByName(std::string_view name) {
  const size_t dot = name.rfind('.');
  const size_t slash = name.rfind('/');
  // A dot before the last slash belongs to a directory, so "v1.bin/dump" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return 0;
  const std::string extension = Lower(name.substr(dot + 1));
  for (std::string_view hex : {"hex", "ihx", "ihex"})
    if (extension == hex) return 'H';
  for (std::string_view srec : {"s19", "s28", "s37", "srec", "mot", "s"})
    if (extension == srec) return 'S';
  for (std::string_view bin : {"bin", "img", "raw"})
    if (extension == bin) return 'B';
  return 0;
}

bool CheckBatchLine(const std::string& word, const std::vector<std::string>& operands,
                    BatchLine& line, std::string& error) {
  const auto command = std::find_if(Commands.begin(), Commands.end(),
                                    [&](const CommandWord& c) { return c.word == word; });
  if (command == Commands.end()) {
    error = "no command";
    return false;
  }
  line.command = command->command;
  line.name = word;
  const size_t operandsTaken = command->takesFile ? 1 : 0;
  if (operands.size() < operandsTaken) {
    error = line.command == BatchCommand::Lock ? "lock: protect or lownoise is missing"
                                               : line.name + ": the file is missing";
    return false;
  }
  if (operandsTaken == 1) {
    if (operands[0].empty()) {
      error = line.name + ": the file name is empty";
      return false;
    }
    (line.command == BatchCommand::Lock ? line.lockOption : line.file) = operands[0];
  }
  if (operands.size() > operandsTaken) {
    error = "unexpected argument \"" + operands[operandsTaken] + "\"";
    return false;
  }
  const bool formatGiven = line.format != 0, loadGiven = line.loadGiven;
  if (line.command == BatchCommand::Lock && line.lockOption != "protect" &&
      line.lockOption != "lownoise") {
    error = "lock: \"" + line.lockOption + "\" is neither protect nor lownoise";
    return false;
  }
  // An option the command would not use is refused rather than silently dropped.
  const bool usesRange = line.command == BatchCommand::Read || line.command == BatchCommand::Verify ||
                         line.command == BatchCommand::Program || line.command == BatchCommand::Auto ||
                         line.command == BatchCommand::Check;
  if (!usesRange && (line.rangeGiven || line.atGiven)) {
    error = std::string(line.rangeGiven ? "--range" : "--at") + ": not used by " + line.name +
            (line.command == BatchCommand::Blank ? ", which checks the whole device" : "");
    return false;
  }
  if (!line.rangeGiven) {
    line.start = 0;
    line.end = line.deviceTop;
  }
  if (!line.atGiven) line.at = line.start;
  // The dialogs' range rule decides; the message says which part of it the range breaks.
  const std::string BufferEnd = WordToHex(HighestBufferIndex).substr(1);
  if (!RangeAccepted(BatchRange(line),
                     line.command == BatchCommand::Read ? BufferSide::Cut : BufferSide::Whole)) {
    error = line.start > line.end         ? "--range: START is above END"
            : line.end > line.deviceTop   ? "--range: END is above the device's last address (" +
                                                WordToHex(line.deviceTop).substr(1) + ")"
            : line.at > HighestBufferIndex ? "--at: above the end of the buffer (" + BufferEnd + ")"
                                           : "--at: the range passes the end of the buffer (" +
                                                 BufferEnd + ")";
    return false;
  }
  const bool takesInput = line.command == BatchCommand::Verify ||
                          line.command == BatchCommand::Program || line.command == BatchCommand::Auto ||
                          line.command == BatchCommand::Check;
  if ((formatGiven || loadGiven) && !takesInput && line.command != BatchCommand::Read) {
    error = std::string(formatGiven ? "--format" : "--load") + ": only with a file";
    return false;
  }
  if (!formatGiven && (takesInput || line.command == BatchCommand::Read)) {
    line.format = FormatByName(line.file);
    if (line.format == 0) {
      error = line.file == "-"
                  ? line.name + " -: standard " +
                        (line.command == BatchCommand::Read ? "output" : "input") +
                        " has no name to tell the format by; give --format"
                  : line.file + ": the format cannot be told from the name; give --format";
      return false;
    }
  }
  if (loadGiven && !takesInput) {
    error = "--load: not used by " + line.name + ", which loads no file";
    return false;
  }
  if (loadGiven && line.format != 'B') {
    error = "--load: only for binary files";
    return false;
  }
  if (line.serial) {
    if (line.command != BatchCommand::Program && line.command != BatchCommand::Auto &&
        line.command != BatchCommand::Check) {
      error = "--serial: only with program, auto or check";
      return false;
    }
    const unsigned first = line.serialAddress, last = line.serialAddress + line.serialBytes - 1u;
    if (first < line.at || last > line.at + unsigned{line.end} - line.start) {
      error = "--serial: the bytes lie outside the buffer side of the range";
      return false;
    }
  }
  return true;
}
