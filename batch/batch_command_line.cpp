#include "batch/batch_command_line.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <utility>

#include "device/operation_dialog.h"
#include "screen/hex_text.h"
#include "state/settings.h"

namespace {

constexpr uint16_t HighestBufferIndex = 0x7FF;

struct CommandWord {
  std::string_view word;
  BatchCommand command;
  bool takesFile;
};
constexpr std::array<CommandWord, 7> Commands = {{
    {"identify", BatchCommand::Identify, false},
    {"blank", BatchCommand::Blank, false},
    {"read", BatchCommand::Read, true},
    {"verify", BatchCommand::Verify, true},
    {"program", BatchCommand::Program, true},
    {"auto", BatchCommand::Auto, true},
    {"lock", BatchCommand::Lock, true},
}};

// 1 to 4 hexadecimal digits, as the dialogs' address fields hold them.
bool ParseAddress(std::string_view text, uint16_t& value) {
  if (text.empty() || text.size() > 4) return false;
  unsigned number = 0;
  const auto [end, result] = std::from_chars(text.data(), text.data() + text.size(), number, 16);
  if (result != std::errc{} || end != text.data() + text.size()) return false;
  value = static_cast<uint16_t>(number);
  return true;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

bool ParsePort(std::string_view text, BatchLine& line) {
  std::string upper(text);
  UpperCaseText(upper);
  if (upper == "LPT1" || upper == "LPT2" || upper == "LPT3") {
    line.portLpt = upper[3] - '0';
    return true;
  }
  constexpr std::string_view Prefix = "/dev/parport";
  if (text.substr(0, Prefix.size()) != Prefix || text.size() == Prefix.size()) return false;
  const std::string_view digits = text.substr(Prefix.size());
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  line.portFile = std::string(text);
  return true;
}

bool ParseSerial(std::string_view text, BatchLine& line) {
  const size_t first = text.find(':');
  if (first == std::string_view::npos) return false;
  const size_t second = text.find(':', first + 1);
  if (second == std::string_view::npos || second + 1 >= text.size()) return false;
  uint16_t address = 0;
  if (!ParseAddress(text.substr(0, first), address)) return false;
  const std::string_view bytes = text.substr(first + 1, second - first - 1);
  if (bytes.size() != 1 || bytes[0] < '1' || bytes[0] > '4') return false;
  line.serialBytes = bytes[0] - '0';
  if (address + line.serialBytes - 1 > HighestBufferIndex) return false;
  line.serialAddress = address;
  line.serialFile = std::string(text.substr(second + 1));
  line.serial = true;
  return true;
}

}  // namespace

const std::string_view BatchCommandsHelp =
    "  identify            start-up and identification: did the adapter answer?\n"
    "  blank               blank check of the whole device\n"
    "  read                read OUT: reads the range, writes OUT (ihex, srec or bin)\n"
    "  verify              verify FILE: loads FILE, compares the range with the chip\n"
    "  program             program FILE: loads FILE, programs the range, verifies it\n"
    "  auto                auto FILE: blank check, program, verify and protect\n"
    "  lock                lock protect, lock lownoise: programs one option\n";

const std::string_view BatchOptionsHelp =
    "  --port PORT         LPT1, LPT2, LPT3 or /dev/parportN (default: the start-up's\n"
    "                      search, LPT1 then LPT2)\n"
    "  --device TYPE       z86e04 or z86e08 (default z86e08)\n"
    "  --format FORMAT     ihex, srec or bin (default: by the file's extension: .hex .ihx\n"
    "                      ihex; .s19 .s28 .s37 .srec .mot srec; .bin .img .raw bin)\n"
    "  --range START-END   device addresses in hexadecimal (default the whole device)\n"
    "  --at BUFFERSTART    the buffer index of START, hexadecimal (default START);\n"
    "                      a binary file is loaded from there on\n"
    "  --load METHOD       odd, even or all: the bytes of a binary file loaded (default all)\n"
    "  --serial ADDR:BYTES:FILE\n"
    "                      writes the number in FILE as BYTES bytes (1 to 4, big-endian)\n"
    "                      at buffer address ADDR of each chip; FILE is counted up only\n"
    "                      after the chip verified\n"
    "  --journal FILE      appends one JSON line per chip operation to FILE\n"
    "  --quiet             no progress bar\n"
    "  --json              the result as one JSON object\n"
    "  --trace FILE        log port accesses and waits\n"
    "  --sim, --sim-ports, --sim-adapter, --sim-chip, --sim-weak\n"
    "                      the simulated PC, as for the full screen\n"
    "  --real-time         with --sim: waits take their real time (else none)\n";

const std::string_view BatchExitHelp =
    "exit status of a command: 0 success; 1 the chip operation failed; 2 bad command line;\n"
    "3 no adapter answered; 4 a file could not be read, parsed or written; 5 the port could\n"
    "not be opened or claimed, stopped answering during the command, or is a USB port that\n"
    "program, auto and lock refuse; 128 + N stopped by signal N (the adapter parked).\n";

std::string BatchUsageText() {
  return std::string(
             "usage: z8prog COMMAND [OPTIONS]\n"
             "\n"
             "Runs one chip operation without the full screen, for scripts and production "
             "lines.\n"
             "\n"
             "commands:\n") +
         std::string(BatchCommandsHelp) + "\noptions:\n" + std::string(BatchOptionsHelp) +
         "\n" + std::string(BatchExitHelp);
}

bool IsBatchCommand(std::string_view word) {
  return std::any_of(Commands.begin(), Commands.end(),
                     [&](const CommandWord& c) { return c.word == word; });
}

char FormatByName(std::string_view name) {
  const size_t dot = name.rfind('.');
  const size_t slash = name.rfind('/');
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

bool ParseBatchCommandLine(const std::vector<std::string>& args, BatchLine& line,
                           std::string& error) {
  line = BatchLine{};
  if (args.empty() || !IsBatchCommand(args[0])) {
    error = "no command";
    return false;
  }
  const auto command = std::find_if(Commands.begin(), Commands.end(),
                                    [&](const CommandWord& c) { return c.word == args[0]; });
  line.command = command->command;
  line.name = args[0];
  bool operandTaken = !command->takesFile;
  bool deviceGiven = false, formatGiven = false, loadGiven = false, portGiven = false;

  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& option = args[i];
    const auto value = [&]() -> const std::string* {
      if (i + 1 < args.size()) return &args[++i];
      error = option + ": a value is missing";
      return nullptr;
    };
    const auto badValue = [&](const std::string& text) {
      error = option + ": bad value \"" + text + "\"";
      return false;
    };
    const auto once = [&](bool& given) {
      if (!given) return given = true;
      error = option + ": given twice";
      return false;
    };

    if (option == "--help" || option == "-h") {
      line.help = true;
      return true;
    }
    if (option == "--quiet") {
      line.quiet = true;
    } else if (option == "--json") {
      line.json = true;
    } else if (option == "--port") {
      if (!once(portGiven)) return false;
      const std::string* text = value();
      if (text == nullptr) return false;
      if (!ParsePort(*text, line)) return badValue(*text);
    } else if (option == "--device") {
      if (!once(deviceGiven)) return false;
      const std::string* text = value();
      if (text == nullptr) return false;
      const std::string type = Lower(*text);
      if (type == "z86e04") {
        line.deviceTop = 1023;
      } else if (type != "z86e08") {
        return badValue(*text);
      }
    } else if (option == "--format") {
      if (!once(formatGiven)) return false;
      const std::string* text = value();
      if (text == nullptr) return false;
      const std::string format = Lower(*text);
      line.format = format == "ihex" ? 'H' : format == "srec" ? 'S' : format == "bin" ? 'B' : 0;
      if (line.format == 0) return badValue(*text);
    } else if (option == "--range") {
      if (!once(line.rangeGiven)) return false;
      const std::string* text = value();
      if (text == nullptr) return false;
      const size_t dash = text->find('-');
      if (dash == std::string::npos ||
          !ParseAddress(std::string_view(*text).substr(0, dash), line.start) ||
          !ParseAddress(std::string_view(*text).substr(dash + 1), line.end))
        return badValue(*text);
    } else if (option == "--at") {
      if (!once(line.atGiven)) return false;
      const std::string* text = value();
      if (text == nullptr) return false;
      if (!ParseAddress(*text, line.at)) return badValue(*text);
    } else if (option == "--load") {
      if (!once(loadGiven)) return false;
      const std::string* text = value();
      if (text == nullptr) return false;
      const std::string method = Lower(*text);
      line.loadMethod = method == "odd" ? 1 : method == "even" ? 2 : method == "all" ? 3 : 0;
      if (line.loadMethod == 0) return badValue(*text);
    } else if (option == "--serial") {
      if (line.serial) {
        error = option + ": given twice";
        return false;
      }
      const std::string* text = value();
      if (text == nullptr) return false;
      if (!ParseSerial(*text, line)) return badValue(*text);
    } else if (option == "--journal") {
      if (!line.journalFile.empty()) {
        error = option + ": given twice";
        return false;
      }
      const std::string* text = value();
      if (text == nullptr) return false;
      if (text->empty()) return badValue(*text);
      line.journalFile = *text;
    } else if (!option.empty() && option[0] == '-' && option != "-") {
      error = "unknown option \"" + option + "\"";
      return false;
    } else if (!operandTaken) {
      if (option.empty()) {
        error = line.name + ": the file name is empty";
        return false;
      }
      (line.command == BatchCommand::Lock ? line.lockOption : line.file) = option;
      operandTaken = true;
    } else {
      error = "unexpected argument \"" + option + "\"";
      return false;
    }
  }

  if (!operandTaken) {
    error = line.command == BatchCommand::Lock ? "lock: protect or lownoise is missing"
                                               : line.name + ": the file is missing";
    return false;
  }
  if (line.command == BatchCommand::Lock && line.lockOption != "protect" &&
      line.lockOption != "lownoise") {
    error = "lock: \"" + line.lockOption + "\" is neither protect nor lownoise";
    return false;
  }
  // An option the command would not use is refused rather than silently dropped.
  const bool usesRange = line.command == BatchCommand::Read || line.command == BatchCommand::Verify ||
                         line.command == BatchCommand::Program || line.command == BatchCommand::Auto;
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
  settings.DeviceTop = line.deviceTop;
  settings.StartDevice = line.start;
  settings.EndDevice = line.end;
  settings.StartBuffer = line.at;
  if (!RangeAccepted(line.command == BatchCommand::Read ? BufferSide::Cut : BufferSide::Whole)) {
    error = line.start > line.end         ? "--range: START is above END"
            : line.end > line.deviceTop   ? "--range: END is above the device's last address"
            : line.at > HighestBufferIndex ? "--at: above the end of the buffer (7FF)"
                                           : "--at: the range passes the end of the buffer (7FF)";
    return false;
  }
  const bool takesInput = line.command == BatchCommand::Verify ||
                          line.command == BatchCommand::Program || line.command == BatchCommand::Auto;
  if ((formatGiven || loadGiven) && !takesInput && line.command != BatchCommand::Read) {
    error = std::string(formatGiven ? "--format" : "--load") + ": only with a file";
    return false;
  }
  if (!formatGiven && (takesInput || line.command == BatchCommand::Read)) {
    line.format = FormatByName(line.file);
    if (line.format == 0) {
      error = line.file + ": the format cannot be told from the name; give --format";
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
    if (line.command != BatchCommand::Program && line.command != BatchCommand::Auto) {
      error = "--serial: only with program or auto";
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
