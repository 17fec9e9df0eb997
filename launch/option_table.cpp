#include "launch/option_table.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "buffer/data_buffer.h"
#include "screen/hex_text.h"
#include "state/chip_types.h"

namespace {

constexpr uint16_t HighestChipAddress = LargestChipSize() - 1;
constexpr uint16_t HighestBufferIndex = DataBufferTop;

// --- the values --------------------------------------------------------------------------

// The whole of `text` as a number in `base`; no sign, no prefix.
bool ParseNumber(std::string_view text, int base, int& value) {
  // from_chars accepts a minus sign for a signed type, so without this test "-1" would be read as
  // a number.
  if (text.empty() || text.front() == '-' || text.front() == '+') return false;
  const auto [end, result] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // Both tests are needed: the error code catches an empty match and a number too large for int,
  // while the end pointer catches trailing text. "0x10" in base 16 reads as 0 and stops at the x,
  // so it is refused.
  return result == std::errc{} && end == text.data() + text.size();
}

// Takes a decimal number from low to high, both included. A number outside the range is still left
// in value, which does no harm because the false return makes ReadOptions give up.
bool InRange(const std::string& text, int low, int high, int& value) {
  return ParseNumber(text, 10, value) && value >= low && value <= high;
}

// 1 to 4 hexadecimal digits, as the dialogs' address fields hold them.
bool ParseAddress(std::string_view text, uint16_t& value) {
  // Four digits reach at most FFFF, so the cast to uint16_t below cannot lose bits. Leading zeros
  // count towards the four: "00010" is refused.
  if (text.empty() || text.size() > 4) return false;
  // Unsigned, so from_chars itself refuses a minus sign; no separate sign test is needed here.
  unsigned number = 0;
  const auto [end, result] = std::from_chars(text.data(), text.data() + text.size(), number, 16);
  if (result != std::errc{} || end != text.data() + text.size()) return false;
  value = static_cast<uint16_t>(number);
  return true;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char above 7F may have.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Refuses an empty name, as "--trace=" would give, and leaves the target as it was. The file
// itself is not looked at here.
bool TakeFile(std::string& target, const std::string& text) {
  if (text.empty()) return false;
  target = text;
  return true;
}

// ADDR:N, ADDR hexadecimal within the chip, N decimal >= 0.
bool TakeWeakByte(Options& o, const std::string& text) {
  // The split is at the first colon; a second one lands in the decimal part and makes ParseNumber
  // refuse it. "1F:3" is stored as address 31 with 3 pulses.
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  int address = 0;
  int pulses = 0;
  const std::string_view view(text);
  if (!ParseNumber(view.substr(0, colon), 16, address) || address > HighestChipAddress) return false;
  if (!ParseNumber(view.substr(colon + 1), 10, pulses)) return false;
  // Appended rather than assigned, since the option may be repeated; the same address given twice
  // yields two entries, in the order written.
  o.pc.simOptions.weak.push_back({static_cast<uint16_t>(address), pulses});
  return true;
}

// ADDR hexadecimal within the chip.
bool TakeDriftingByte(Options& o, const std::string& text) {
  int address = 0;
  if (!ParseNumber(text, 16, address) || address > HighestChipAddress) return false;
  o.pc.simOptions.drift.push_back(static_cast<uint16_t>(address));
  return true;
}

// Takes the port either by LPT number in any letter case or by device path with its case as
// written. The two forms fill different fields, and the one not used keeps its initial value.
bool TakePort(Options& o, const std::string& text) {
  std::string upper(text);
  UpperCaseText(upper);
  if (upper == "LPT1" || upper == "LPT2" || upper == "LPT3") {
    // The fourth character is the digit, so "lpt2" gives 2.
    o.batch.portLpt = upper[3] - '0';
    return true;
  }
  constexpr std::string_view Prefix = "/dev/parport";
  // The size test insists on at least one digit after the prefix: all_of is true for an empty
  // range and would let the bare prefix through.
  if (!text.starts_with(Prefix) || text.size() == Prefix.size()) return false;
  if (!std::all_of(text.begin() + Prefix.size(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  o.batch.portFile = text;
  return true;
}

bool TakeDevice(Options& o, const std::string& text) {
  const ChipType* chip = ChipNamed(Lower(text));
  if (chip == nullptr) return false;
  o.batch.deviceTop = chip->Top();
  return true;
}

bool TakeFormat(Options& o, const std::string& text) {
  const std::string format = Lower(text);
  // The format is kept as one letter; 0 marks an unknown name and is what makes the next line
  // refuse it.
  o.batch.format = format == "ihex" ? 'H' : format == "srec" ? 'S' : format == "bin" ? 'B' : 0;
  return o.batch.format != 0;
}

// Reads two hexadecimal addresses parted by the first dash, so "0-7FF" gives 0 and 2047. Only the
// digits are checked here, not which address is the larger or whether the chip has them.
bool TakeRange(Options& o, const std::string& text) {
  const size_t dash = text.find('-');
  const std::string_view view(text);
  o.batch.rangeGiven = true;
  // The dash is tested first because the substr calls make sense only when there is one; the &&
  // keeps them from running otherwise.
  return dash != std::string::npos && ParseAddress(view.substr(0, dash), o.batch.start) &&
         ParseAddress(view.substr(dash + 1), o.batch.end);
}

bool TakeAt(Options& o, const std::string& text) {
  o.batch.atGiven = true;
  return ParseAddress(text, o.batch.at);
}

bool TakeLoad(Options& o, const std::string& text) {
  const std::string method = Lower(text);
  // The method is kept as a number: 1 odd, 2 even, 3 all, with 0 for a name that is none of them.
  o.batch.loadMethod = method == "odd" ? 1 : method == "even" ? 2 : method == "all" ? 3 : 0;
  o.batch.loadGiven = true;
  return o.batch.loadMethod != 0;
}

// ADDR:BYTES:FILE, the bytes within the buffer.
bool TakeSerial(Options& o, const std::string& text) {
  BatchLine& line = o.batch;
  const size_t first = text.find(':');
  if (first == std::string::npos) return false;
  const size_t second = text.find(':', first + 1);
  if (second == std::string::npos || second + 1 >= text.size()) return false;
  uint16_t address = 0;
  const std::string_view view(text);
  if (!ParseAddress(view.substr(0, first), address)) return false;
  const std::string_view bytes = view.substr(first + 1, second - first - 1);
  // Exactly one digit from 1 to 4, which rules out forms such as "04" and makes the subtraction
  // below enough to convert it.
  if (bytes.size() != 1 || bytes[0] < '1' || bytes[0] > '4') return false;
  line.serialBytes = bytes[0] - '0';
  // Tests the last byte written: 7FC with 4 bytes ends at 7FF and passes, 7FD with 4 ends at 800
  // and is refused. The sum is computed wider than uint16_t, so an address near FFFF cannot wrap
  // round to a small one.
  if (address + line.serialBytes - 1 > HighestBufferIndex) return false;
  line.serialAddress = address;
  line.serialFile = text.substr(second + 1);
  line.serial = true;
  return true;
}

// Sets the flag and returns true, so a row can use it as its whole take function or chain it with
// && after another step.
bool Flag(bool& target) { return target = true; }

// --- the table -----------------------------------------------------------------------------

using O = Options;
using S = const std::string&;

// The commands' own options first, then the full screen's; --help lists them in this order.
// A new option is one row here (and its field in CommandLine or BatchLine).
const std::vector<OptionRow> Table = {
    {"port", 0, "PORT", Commands, "LPT1, LPT2, LPT3 or /dev/parportN", TakePort, nullptr,
     "LPT1, LPT2, LPT3 or /dev/parportN (default: the start-up's\nsearch, LPT1 then LPT2)"},
    {"device", 0, "TYPE", Commands, "z86e04 or z86e08", TakeDevice, nullptr,
     "z86e04 or z86e08 (default z86e08)"},
    {"format", 0, "FORMAT", Commands, "ihex, srec or bin", TakeFormat, nullptr,
     "ihex, srec or bin (default: by the file's extension: .hex .ihx\n"
     "ihex; .s19 .s28 .s37 .srec .mot srec; .bin .img .raw bin)"},
    {"range", 0, "START-END", Commands, "START-END, hexadecimal device addresses", TakeRange,
     nullptr, "device addresses in hexadecimal (default the whole device)"},
    {"at", 0, "BUFFERSTART", Commands, "a hexadecimal buffer index", TakeAt, nullptr,
     "the buffer index of START, hexadecimal (default START);\n"
     "a binary file is loaded from there on"},
    {"load", 0, "METHOD", Commands, "odd, even or all", TakeLoad, nullptr,
     "odd, even or all: the bytes of a binary file loaded (default all)"},
    {"serial", 0, "ADDR:BYTES:FILE", Commands,
     "ADDR:BYTES:FILE, ADDR hexadecimal, BYTES 1 to 4, within the buffer", TakeSerial, nullptr,
     "writes the number in FILE as BYTES bytes (1 to 4, big-endian)\n"
     "at buffer address ADDR of each chip; FILE is counted up before\nthe chip (a failed chip's number is void)"},
    {"quiet", 0, nullptr, Commands, "", [](O& o, S) { return Flag(o.batch.quiet); }, nullptr,
     "no progress bar"},
    {"json", 0, nullptr, Commands, "", [](O& o, S) { return Flag(o.batch.json); }, nullptr,
     "the result as one JSON object"},
    {"sim", 0, nullptr, Everywhere, "", [](O& o, S) { return Flag(o.pc.sim); },
     "a simulated PC with the adapter and a blank Z86E08", SimulatedPc},
    {"sim-ports", 0, "N", Everywhere, "1, 2 or 3",
     [](O& o, S v) { return InRange(v, 1, 3, o.pc.simOptions.ports); },
     "the simulated PC lists N parallel ports, 1 to 3 (default 1)", SimulatedPc},
    {"sim-adapter", 0, "N", Everywhere, "0, 1, 2 or 3",
     [](O& o, S v) { return InRange(v, 0, 3, o.pc.simOptions.adapterPort); },
     "the adapter is plugged into LPTN, 1 to 3; 0: none (default 1)", SimulatedPc},
    {"sim-chip", 0, "FILE", Everywhere, "a file name",
     [](O& o, S v) { return TakeFile(o.pc.simOptions.chipFile, v); },
     "the chip's raw image: 1024 bytes Z86E04, 2048 bytes Z86E08;\n"
     "written back at the end, option bits in FILE.options", SimulatedPc},
    {"sim-weak", 0, "ADDR:N", Everywhere | Repeated,
     "ADDR:N, ADDR hexadecimal 0 to 7FF, N decimal", TakeWeakByte,
     "the byte at hex ADDR takes N program pulses (0: never holds)", SimulatedPc},
    {"sim-drift", 0, "ADDR", Everywhere | Repeated, "a hexadecimal address 0 to 7FF",
     TakeDriftingByte, "the byte at hex ADDR reads FFh again once programmed and left",
     SimulatedPc},
    {"sim-late-id", 0, "N", Everywhere, "0 to 9",
     [](O& o, S v) { return InRange(v, 0, 9, o.pc.simOptions.lateIdentifications); },
     "the adapter lets its first N identifications pass unanswered", SimulatedPc},
    {"keys", 0, "FILE", FullScreen, "a file name, - for standard input",
     [](O& o, S v) { return TakeFile(o.pc.keysFile, v) && Flag(o.pc.keys); },
     "keys from the key script FILE (- standard input), no terminal", nullptr},
    {"real-time", 0, nullptr, Everywhere, "", [](O& o, S) { return Flag(o.pc.realTime); },
     "with --keys: waits take their real time",
     "with --sim: waits take their real time (else none)"},
    {"screen", 0, "FILE", FullScreen, "a file name",
     [](O& o, S v) { return TakeFile(o.pc.screenFile, v); }, "write screen snapshots as text",
     nullptr},
    {"attrs", 0, "FILE", FullScreen, "a file name",
     [](O& o, S v) { return TakeFile(o.pc.attrsFile, v); },
     "write screen snapshots as attribute bytes", nullptr},
    {"trace", 0, "FILE", Everywhere, "a file name",
     [](O& o, S v) { return TakeFile(o.pc.traceFile, v); }, "log port accesses, waits and bells",
     "log port accesses and waits"},
    {"vcd", 0, "FILE", Everywhere, "a file name",
     [](O& o, S v) { return TakeFile(o.pc.vcdFile, v); },
     "record the port's pins and the adapter's lines as a VCD",
     "record the port's pins and the adapter's lines as a VCD"},
    {"journal", 0, "FILE", Everywhere, "a file name",
     [](O& o, S v) { return TakeFile(o.pc.journalFile, v) && TakeFile(o.batch.journalFile, v); },
     "append one JSON line per device operation to FILE",
     "appends one JSON line per chip operation to FILE"},
    {"risk-usb-timing", 0, nullptr, Everywhere, "",
     [](O& o, S) { return Flag(o.pc.riskUsbTiming); },
     "program through a USB parallel port all the same (its writes\n"
     "are queued: no pulse width at the pins is known)",
     "program through a USB parallel port all the same (its writes\n"
     "are queued: no pulse width at the pins is known)"},
    {"check-ports", 0, nullptr, FullScreen, "", [](O& o, S) { return Flag(o.pc.checkPorts); },
     "for each parallel port: may this user open and claim it, and\n"
     "does the adapter answer there (nothing is programmed); one\n"
     "line a port, then whether this user may have real-time\n"
     "scheduling; exit 0 when the adapter answered, 1 when not,\n"
     "5 when a port stopped answering or is held", nullptr},
    {"help", 'h', nullptr, Everywhere, "",
     [](O& o, S) { return Flag(o.pc.help) && Flag(o.batch.help); }, "this text", nullptr},
    {"version", 'V', nullptr, FullScreen, "", [](O& o, S) { return Flag(o.pc.version); },
     "the program's version", nullptr},
};

// Starts above every one-character code, so a row's code cannot be mistaken for a letter, for ':'
// or '?', or for the 1 that marks an operand.
constexpr int FirstLongCode = 256;  // getopt_long's code for row i is FirstLongCode + i

std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted += text;
  return quoted += '"';
}

// The name of the front end that takes what the other does not.
const char* PlaceName(unsigned place) {
  // Tests the bit instead of comparing the value, because a row's place may carry Repeated as
  // well.
  return place & FullScreen ? "the full-screen program" : "the commands";
}

// One entry of --help: the option (with its value) in 20 columns, then its lines.
std::string HelpEntry(const std::string& left, std::string_view lines) {
  constexpr size_t Column = 20;
  // One newline and 22 spaces: the 2 that begin each entry plus the column of 20.
  std::string indent(Column + 3, ' ');  // a new line, indented to the column
  indent.front() = '\n';
  std::string text = "  " + left;
  // A name shorter than the column is padded, so "--sim-ports N" (13 characters) gets 7 spaces.
  // One of 20 or more, such as "--serial ADDR:BYTES:FILE", has its text start on the next line.
  text += left.size() < Column ? std::string(Column - left.size(), ' ') : indent;
  for (const char c : lines) {
    if (c == '\n') {
      text += indent;
    } else {
      text += c;
    }
  }
  return text += '\n';
}

std::string Spelled(const OptionRow& row) {
  std::string text = row.letter != 0 ? std::string("-") + row.letter + ", --" : "--";
  text += row.name;
  if (row.value != nullptr) text += std::string(" ") + row.value;
  return text;
}

}  // namespace

const std::vector<OptionRow>& OptionTable() { return Table; }

// Looks the name up by its position in the table, which is also its position in given. Before a
// reading given is empty, and the answer is then false, as it is for a name the table lacks.
bool Options::Given(std::string_view name) const {
  for (size_t i = 0; i < Table.size() && i < given.size(); ++i)
    if (Table[i].name == name) return given[i] > 0;
  return false;
}

bool ReadOptions(int argc, char** argv, OptionPlace place, Options& options, std::string& error) {
  options = Options{};
  // One count for each table row, in table order; the loop below indexes it with the row's number.
  options.given.assign(Table.size(), 0);
  std::vector<option> longOptions;
  std::string letters = "-:";  // arguments in order, operands returned as code 1; ':' for a missing value
  for (size_t i = 0; i < Table.size(); ++i) {
    const OptionRow& row = Table[i];
    longOptions.push_back({row.name, row.value != nullptr ? required_argument : no_argument,
                           nullptr, FirstLongCode + static_cast<int>(i)});
    if (row.letter != 0) letters += row.letter;
  }
  // getopt_long has no count of the entries and stops at this all-zero one.
  longOptions.push_back({nullptr, 0, nullptr, 0});

  optind = 0;  // a fresh reading (glibc starts over at argv[1])
  opterr = 0;  // the messages are ours
  for (;;) {
    // Options of one letter are never grouped (each of them ends the reading), so the
    // argument looked at is the one at optind.
    const int at = optind == 0 ? 1 : optind;
    // Copied before the call because getopt_long moves optind on, past a separate value too. At
    // the end of the arguments it is empty, and the call then returns -1.
    const std::string argument = at < argc ? argv[at] : "";
    const int code = getopt_long(argc, argv, letters.c_str(), longOptions.data(), nullptr);
    // Reached at the end of the arguments or after "--"; optind then stands at the first argument
    // not yet read.
    if (code == -1) break;
    if (code == 1) {
      options.operands.emplace_back(optarg);
      continue;
    }
    // The row named, looked up by what was written: getopt_long would take a prefix.
    const std::string written = argument.substr(0, argument.find('='));
    size_t index = Table.size();
    for (size_t i = 0; i < Table.size(); ++i) {
      const OptionRow& row = Table[i];
      if (written == std::string("--") + row.name ||
          (row.letter != 0 && written == std::string("-") + row.letter))
        index = i;
    }
    // Must come before the tests of code, as they use the row. It also catches what getopt_long
    // would accept: "--dev" is a unique prefix of "--device", yet matches no row here.
    if (index == Table.size()) {
      error = "unknown option " + Quoted(argument);
      return false;
    }
    const OptionRow& row = Table[index];
    const std::string name = std::string("--") + row.name;
    if (code == ':') {
      error = name + ": the value is missing (expected " + row.expected + ")";
      return false;
    }
    if (code == '?') {  // the name is right, so a value was given to a flag
      // The value is what follows the '=': for "--quiet=yes" the message quotes "yes".
      error = name + ": takes no value, got " + Quoted(argument.substr(written.size() + 1));
      return false;
    }
    // Checked before the take function runs, so an option of the other front end changes nothing
    // in options.
    if ((row.place & place) == 0) {
      error = name + ": an option of " + PlaceName(row.place) + ", not of " + PlaceName(place);
      return false;
    }
    // optarg is null for a flag, and a std::string must not be built from a null pointer.
    const std::string value = row.value != nullptr ? optarg : "";
    // Only options with a value are held to one use; a flag given twice just sets the same field
    // again.
    if (row.value != nullptr && (row.place & Repeated) == 0 && options.given[index] > 0) {
      error = name + ": given twice (expected once)";
      return false;
    }
    ++options.given[index];
    if (!row.take(options, value)) {
      error = name + ": bad value " + Quoted(value) + " (expected " + row.expected + ")";
      return false;
    }
    // Testing pc.help serves both front ends, since the help row sets the flag in both parts.
    // Arguments after it are not read, so a mistake there goes unreported, while one before it has
    // already ended the reading.
    if (options.pc.help || options.pc.version) return true;
  }
  for (int i = optind; i < argc; ++i) options.operands.emplace_back(argv[i]);  // after "--"
  return true;
}

// Expects exactly one front end as place: anything other than FullScreen gets the commands' lines.
std::string OptionsHelp(OptionPlace place) {
  std::string text;
  std::string simulated;  // the commands' entry that names the simulated PC's options together
  size_t simulatedAt = 0;  // where it goes: at the first of them
  for (const OptionRow& row : Table) {
    if ((row.place & place) == 0) continue;
    const char* lines = place == FullScreen ? row.help : row.commandHelp;
    if (lines == nullptr) continue;
    // Compares the pointer, not the text: the rows hold this very constant as a marker, and it is
    // never printed.
    if (lines == SimulatedPc) {
      // The position stays valid because text is only appended to until the insertion at the end.
      // The joint entry thus stands where the first of these options would have stood, between
      // --json and --real-time.
      if (simulated.empty()) simulatedAt = text.size();
      simulated += (simulated.empty() ? "--" : ", --") + std::string(row.name);
      continue;
    }
    text += HelpEntry(Spelled(row), lines);
  }
  if (!simulated.empty())
    text.insert(simulatedAt, HelpEntry(simulated, "the simulated PC, as for the full screen"));
  return text;
}
