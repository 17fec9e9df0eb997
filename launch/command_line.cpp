/*
 * Turns the argument list into a CommandLine, or into one line of error text, and holds the usage
 * text. ParseCommandLine walks the arguments once, with small lambdas that fetch values and word
 * the errors, while the number helpers above it accept a text only when all of it is a valid
 * number. Rules that tie options to each other are tested after the walk, so the order of options
 * on the line does not matter. No file or port is opened here: file names are stored as given.
 */
#include "launch/command_line.h"

#include <charconv>
#include <string>
#include <string_view>

#include "batch/batch_command_line.h"

namespace {

constexpr uint16_t HighestChipAddress = 0x7FF;  // the larger chip, a Z86E08, holds 2048 bytes

// The whole of `text` as a number in `base`; no sign, no prefix.
bool ParseNumber(std::string_view text, int base, int& value) {
  // The minus sign must be refused by hand because from_chars accepts it for a signed int.
  if (text.empty() || text.front() == '-' || text.front() == '+') return false;
  const auto [end, result] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // Requiring the end to be reached refuses trailing characters: "0x10" in base 16 stops at the x
  // after reading 0, so it fails. A number too large for int fails through the error code. After a
  // false return `value` may already have been overwritten, as "12a" leaves 12 in it.
  return result == std::errc{} && end == text.data() + text.size();
}

bool ParseInRange(std::string_view text, int low, int high, int& value) {
  // Both bounds are inclusive, and they are tested only once the parse has succeeded.
  return ParseNumber(text, 10, value) && value >= low && value <= high;
}

// ADDR:N, ADDR hexadecimal within the chip, N decimal >= 0.
bool ParseWeakByte(std::string_view text, WeakByte& weak) {
  // "3F:2" gives address 63 and 2 pulses. The split is at the first colon, so in "3F:2:1" the
  // second part is "2:1" and is refused as a number.
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  int address = 0;
  int pulses = 0;
  // No test for a negative address is needed, since ParseNumber refuses signs.
  if (!ParseNumber(text.substr(0, colon), 16, address) || address > HighestChipAddress) return false;
  if (!ParseNumber(text.substr(colon + 1), 10, pulses)) return false;
  // Written only when both halves are good, so a refused text leaves `weak` as it was.
  weak = {static_cast<uint16_t>(address), pulses};
  return true;
}

}  // namespace

std::string UsageText() {
  // These literals are separate from the option chain in ParseCommandLine, so an option added,
  // renamed or given another range there must be changed here by hand.
  return std::string(
             "usage: z8prog [--sim [SIM OPTIONS]] [--keys FILE] [--screen FILE] [--attrs FILE]\n"
             "              [--trace FILE] [--real-time] [--journal FILE] [--risk-usb-timing]\n"
             "       z8prog --check-ports [--sim [SIM OPTIONS]] [--trace FILE]\n"
             "       z8prog COMMAND [OPTIONS]\n"
             "       z8prog -h | --help | -V | --version\n"
             "\n"
             "Programs Z86E04 and Z86E08 chips through the adapter on a parallel port.\n"
             "Without --sim the machine's parallel ports become LPT1 to LPT3.\n"
             "Without a command the full-screen program runs.\n"
             "\n"
             "options of the full-screen program:\n"
             "  --sim               a simulated PC with the adapter and a blank Z86E08\n"
             "  --sim-ports N       the simulated PC lists N parallel ports, 1 to 3 (default 1)\n"
             "  --sim-adapter N     the adapter is plugged into LPTN, 1 to 3; 0: none (default 1)\n"
             "  --sim-chip FILE     the chip's raw image: 1024 bytes Z86E04, 2048 bytes Z86E08;\n"
             "                      written back at the end, option bits in FILE.options\n"
             "  --sim-weak ADDR:N   the byte at hex ADDR takes N program pulses (0: never holds)\n"
             "  --keys FILE         keys from the key script FILE (- standard input), no terminal\n"
             "  --real-time         with --keys: waits take their real time\n"
             "  --screen FILE       write screen snapshots as text\n"
             "  --attrs FILE        write screen snapshots as attribute bytes\n"
             "  --trace FILE        log port accesses, waits and bells\n"
             "  --journal FILE      append one JSON line per device operation to FILE\n"
             "  --risk-usb-timing   program through a USB parallel port all the same (its writes\n"
             "                      are queued: no pulse width at the pins is known)\n"
             "  --check-ports       for each parallel port: may this user open and claim it, and\n"
             "                      does the adapter answer there (nothing is programmed); one\n"
             "                      line a port; exit 0 when the adapter answered, 1 when not,\n"
             "                      5 when a port stopped answering\n"
             "  -h, --help          this text\n"
             "  -V, --version       the program's version\n"
             "\n"
             "Exit status: 0 the program ended by itself; 1 the PC could not be provided, or\n"
             "the trace, a snapshot file or the simulated chip could not be written in full;\n"
             "2 a bad command line; 3 the key script was used up; 5 a port stopped answering;\n"
             "128 + N stopped by signal N.\n"
             "\n"
             "commands, one chip operation each without the full screen:\n") +
         std::string(BatchCommandsHelp) + "\noptions of the commands:\n" +
         std::string(BatchOptionsHelp) + "\n" + std::string(BatchExitHelp);
}

bool IsPcOption(std::string_view option) {
  // Options with a value come in through PcOptionTakesValue, so only those without one are named
  // here.
  return option == "--sim" || option == "--risk-usb-timing" || PcOptionTakesValue(option);
}

bool PcOptionTakesValue(std::string_view option) {
  // Must agree with ParseCommandLine: each option named here reads the argument after it there.
  return option == "--sim-ports" || option == "--sim-adapter" || option == "--sim-chip" ||
         option == "--sim-weak" || option == "--trace";
}

bool ParseCommandLine(int argc, char** argv, CommandLine& line, std::string& error) {
  // Starts from the defaults, so nothing from an earlier parse survives, and fileValue can read a
  // non-empty name as already given.
  line = CommandLine{};
  bool simOptionGiven = false;
  std::string_view simOptionName;
  // The numbers themselves cannot show a repeat, because a given value may equal the default.
  bool portsGiven = false, adapterGiven = false;

  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    // The value of an option that takes one; null (with `error` set) when it is missing.
    const auto value = [&]() -> const char* {
      // Moving `i` on keeps the loop from reading the value as an option. The next argument is
      // taken whatever it looks like, which is how "--keys -" gets its "-".
      if (i + 1 < argc) return argv[++i];
      error = std::string(option) + ": a value is missing";
      return nullptr;
    };
    const auto badValue = [&](std::string_view text) {
      error = std::string(option) + ": bad value \"" + std::string(text) + "\"";
      return false;
    };
    // A single-valued option given a second time.
    const auto once = [&](bool& given) {
      if (!given) return given = true;
      error = std::string(option) + ": given twice";
      return false;
    };
    const auto fileValue = [&](std::string& target) {
      // The stored name doubles as the given-before mark. That works only because an empty value
      // is refused below.
      if (!target.empty()) {
        error = std::string(option) + ": given twice";
        return false;
      }
      const char* text = value();
      if (text == nullptr) return false;
      if (*text == '\0') return badValue(text);
      target = text;
      return true;
    };

    // Returns at once, so later arguments are not read and the combination checks are skipped. A
    // bad argument before it has already ended the parse with an error.
    if (option == "--help" || option == "-h") {
      line.help = true;
      return true;
    }
    if (option == "--version" || option == "-V") {
      line.version = true;
      return true;
    }
    if (option == "--check-ports") {
      line.checkPorts = true;
    } else if (option == "--sim") {
      line.sim = true;
    } else if (option == "--sim-ports" || option == "--sim-adapter") {
      const bool ports = option == "--sim-ports";
      if (!once(ports ? portsGiven : adapterGiven)) return false;
      const char* text = value();
      if (text == nullptr) return false;
      int number = 0;
      // The lower bound differs because adapter port 0 means no adapter, while the simulated PC
      // needs at least one port.
      if (!ParseInRange(text, ports ? 1 : 0, 3, number)) return badValue(text);
      (ports ? line.simOptions.ports : line.simOptions.adapterPort) = number;
      simOptionGiven = true;
      simOptionName = option;
    } else if (option == "--sim-chip") {
      if (!fileValue(line.simOptions.chipFile)) return false;
      simOptionGiven = true;
      simOptionName = option;
    } else if (option == "--sim-weak") {
      const char* text = value();
      if (text == nullptr) return false;
      WeakByte weak{};
      if (!ParseWeakByte(text, weak)) return badValue(text);
      // May be repeated: each use adds an entry, in command-line order.
      line.simOptions.weak.push_back(weak);
      simOptionGiven = true;
      simOptionName = option;
    } else if (option == "--keys") {
      if (!fileValue(line.keysFile)) return false;
      line.keys = true;
    } else if (option == "--real-time") {
      line.realTime = true;
    } else if (option == "--screen") {
      if (!fileValue(line.screenFile)) return false;
    } else if (option == "--attrs") {
      if (!fileValue(line.attrsFile)) return false;
    } else if (option == "--trace") {
      if (!fileValue(line.traceFile)) return false;
    } else if (option == "--journal") {
      if (!fileValue(line.journalFile)) return false;
    } else if (option == "--risk-usb-timing") {
      line.riskUsbTiming = true;
    } else if (!option.starts_with('-') || option == "-") {
      error = "unexpected argument \"" + std::string(option) + "\"; try z8prog --help";
      return false;
    } else {
      error = "unknown option \"" + std::string(option) + "\"; try z8prog --help";
      return false;
    }
  }

  if (line.checkPorts && (line.keys || line.realTime || !line.screenFile.empty() ||
                         !line.attrsFile.empty())) {
    error = "--check-ports: takes only --sim, its options and --trace";
    return false;
  }
  if (line.realTime && !line.keys) {
    error = "--real-time: only with --keys";
    return false;
  }
  // The name kept is that of the last simulator option: "--sim-ports 2 --sim-weak 3F:1" without
  // --sim complains about --sim-weak.
  if (simOptionGiven && !line.sim) {
    error = std::string(simOptionName) + ": only with --sim";
    return false;
  }
  // Compared after the loop because either option may come first or be absent. "--sim-adapter 2"
  // alone is refused against the default of one port, while 0 passes with any port count.
  if (line.simOptions.adapterPort > line.simOptions.ports) {
    error = "--sim-adapter " + std::to_string(line.simOptions.adapterPort) +
            ": the simulated PC lists only " + std::to_string(line.simOptions.ports) +
            (line.simOptions.ports == 1 ? " port" : " ports");
    return false;
  }
  return true;
}
