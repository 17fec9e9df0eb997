// The batch commands' decisions, checked against the chip byte for byte: where the buffer's
// bytes land with --at and --serial, a byte that reads back wrong after programming, records
// that cannot be written, files that do or do not fit the device, reads at the top of the
// device, and every field of each command's result and journal line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "adapter/pulse_telemetry.h"
#include "tests/batch_fixture.h"
#include "tests/real_path_run.h"

namespace batch_test {
namespace {

using device_test::BlankImage;
using Json = nlohmann::json;

std::string Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

std::string Hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%X", value);
  return text;
}

// Intel HEX of several parts of the buffer, one end record after the last.
std::string HexParts(const Image& buffer, std::initializer_list<std::pair<size_t, size_t>> parts) {
  std::string text;
  for (const auto& [first, count] : parts) {
    for (const std::string& line : SplitLines(IntelHexText(
             std::span<const uint8_t>(buffer.data() + first, count), static_cast<uint16_t>(first))))
      if (line.rfind(":00000001", 0) != 0) text += line + "\n";
  }
  return text + ":00000001FF\n";
}

// The chip after the range START-END was programmed from the buffer, START's byte at `at`.
Image Programmed(Image chip, const Image& buffer, size_t start, size_t end, size_t at) {
  for (size_t k = 0; start + k <= end; ++k) chip[start + k] = buffer[at + k];
  return chip;
}

// The binary run with its standard streams on pipes (a file size limit set in the child does
// not reach them) and the file size limit `limit`.
ProcessRun RunWithFileSizeLimit(const std::vector<std::string>& args, rlim_t limit) {
  std::vector<std::string> argStrings = {Z8PROG_BINARY};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argStrings) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {-1, {}, {}};
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]), close(out[1]), close(err[0]), close(err[1]);
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    const rlimit size{limit, limit};
    setrlimit(RLIMIT_FSIZE, &size);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  const auto drain = [](int fd) {
    std::string text;
    char block[4096];
    for (ssize_t got; (got = read(fd, block, sizeof block)) != 0;)
      if (got > 0) text.append(block, static_cast<size_t>(got)); else if (errno != EINTR) break;
    close(fd);
    return text;
  };
  ProcessRun run{-1, drain(out[0]), drain(err[0])};
  int waitStatus = 0;
  waitpid(child, &waitStatus, 0);
  if (WIFEXITED(waitStatus)) run.status = WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) run.status = 128 + WTERMSIG(waitStatus);
  return run;
}

// A folder of its own, so that any file left in it is seen.
struct TempFolder {
  std::string path = TemporaryPath("folder");
  TempFolder() { std::filesystem::create_directory(path); }
  ~TempFolder() { std::filesystem::remove_all(path); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path))
      names.push_back(entry.path().filename().string());
    return names;
  }
};

// --- wrong bytes on a chip ------------------------------------------------------------------

// program and auto put the buffer from --at on the chip from START, from a HEX file (record
// address = buffer index) or a binary one (loaded from --at); verify compares the same bytes,
// so it passes on the chip made and, for the HEX file, fails one index further.
TEST(BatchDecisions, TheChipHoldsTheBufferFromAt) {
  struct Case {
    const char* command;
    bool binary;
    size_t size, start, end, at;
  };
  const Case cases[] = {
      {"program", false, 2048, 0x100, 0x1FF, 0x300}, {"auto", false, 2048, 0x100, 0x1FF, 0x300},
      {"program", true, 2048, 0x100, 0x1FF, 0x300},  {"auto", true, 2048, 0x000, 0x0FF, 0x700},
      {"program", false, 1024, 0x300, 0x3FF, 0x000}, {"program", true, 1024, 0x000, 0x0FF, 0x600},
      {"program", false, 2048, 0x700, 0x7FF, 0x100},
  };
  for (const Case& c : cases) {
    const std::string name = std::string(c.command) + (c.binary ? " bin " : " hex ") +
                             Hex(c.start) + "-" + Hex(c.end) + " at " + Hex(c.at);
    const size_t count = c.end - c.start + 1;
    Image buffer = BlankImage();
    std::string file;
    if (c.binary) {
      const Image bytes = Pattern(count + 5);  // the first byte goes to --at
      std::copy_n(bytes.begin(), count, buffer.begin() + static_cast<std::ptrdiff_t>(c.at));
      file = std::string(bytes.begin(), bytes.end());
    } else {
      const Image image = Pattern(c.size);
      std::copy(image.begin(), image.end(), buffer.begin());
      file = HexFile(image);
    }
    TempFile input(c.binary ? "image.bin" : "image.hex", file);
    ChipFile chip(BlankImage(static_cast<int>(c.size)));
    std::vector<std::string> options = {"--range", Hex(c.start) + "-" + Hex(c.end), "--at",
                                        Hex(c.at)};
    if (c.size == 1024) options.insert(options.end(), {"--device", "z86e04"});
    std::vector<std::string> args = Args({c.command, input.Path()}, chip);
    args.insert(args.end(), options.begin(), options.end());
    const ProcessRun run = RunBinary(args);
    ASSERT_EQ(run.status, 0) << name << ": " << run.out << run.err;
    EXPECT_EQ(chip.Memory(), Programmed(BlankImage(static_cast<int>(c.size)), buffer, c.start,
                                        c.end, c.at))
        << name;

    args[0] = "verify";
    EXPECT_EQ(RunBinary(args).status, 0) << name;
    if (c.binary) continue;  // a binary moves with --at
    *(std::find(args.begin(), args.end(), "--at") + 1) = Hex(c.at + 1);
    EXPECT_EQ(RunBinary(args).status, 1) << name << ": verify one index further";
  }
}

// The serial number goes big-endian into its BYTES buffer bytes, at each width, between two
// parts of the file that touch it on both sides; the bytes around it are the file's.
TEST(BatchDecisions, TheSerialNumberTakesItsBytesAndNoMore) {
  for (int width = 1; width <= 4; ++width) {
    const uint64_t value = uint64_t{0xA5B6C7D8} >> (8 * (4 - width));
    Image buffer = BlankImage();
    const Image pattern = Pattern(2048);
    std::copy(pattern.begin(), pattern.end(), buffer.begin());
    const size_t place = 0x310, after = place + static_cast<size_t>(width);
    TempFile input("image.hex", HexParts(buffer, {{0x300, place - 0x300}, {after, 0x320 - after}}));
    TempFile serial("serial", std::to_string(value) + "\n");
    ChipFile chip;
    const ProcessRun run = RunBinary(Args({"program", input.Path(), "--range", "100-11F", "--at",
                                           "300", "--serial",
                                           "310:" + std::to_string(width) + ":" + serial.Path()},
                                          chip));
    ASSERT_EQ(run.status, 0) << width << ": " << run.out << run.err;
    for (int i = 0; i < width; ++i)
      buffer[place + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
    EXPECT_EQ(chip.Memory(), Programmed(BlankImage(), buffer, 0x100, 0x11F, 0x300)) << width;
    EXPECT_EQ(serial.Content(), std::to_string(value + 1) + "\n");
    EXPECT_NE(run.out.find(", serial " + std::to_string(value) + ", "), std::string::npos)
        << run.out;
  }
}

// A byte that programs but has lost its value by the time the range is verified: program and
// auto fail at verify with status 1, naming the byte; auto gives no protect pulse.
TEST(BatchDecisions, AByteThatDriftsAfterProgrammingFailsAtVerify) {
  TempFile input("image.hex", HexFile(Pattern(16)));
  for (const std::string command : {"program", "auto"}) {
    ChipFile chip;
    const ProcessRun run = RunBinary(
        Args({command, input.Path(), "--range", "0-F", "--sim-drift", "5", "--json"}, chip));
    EXPECT_EQ(run.status, 1) << command << ": " << run.out;
    const Json result = Json::parse(run.out);
    EXPECT_EQ(result["result"], "failed");
    EXPECT_EQ(result["step"], "verify") << command;
    EXPECT_EQ(result["address"], "0005");
    EXPECT_EQ(result["wanted"], "26");
    EXPECT_EQ(result["read"], "FF");
    EXPECT_NE(chip.Options(), device_test::ProtectOnly) << command;
  }
}

// A simulated chip whose image cannot be written back (the file size limit) is no chip kept:
// the result and the journal say so, not ok with status 4.
TEST(BatchDecisions, ASimulatedChipThatCannotBeKeptIsAFailedResult) {
  TempFile input("image.hex", HexFile(Pattern(16)));
  TempFile journal("journal", {}, false);
  ChipFile chip;
  const ProcessRun run = RunWithFileSizeLimit(
      Args({"program", input.Path(), "--range", "0-F", "--json", "--journal", journal.Path()},
           chip),
      1000);
  EXPECT_EQ(run.status, 4) << run.err;
  const Json result = Json::parse(run.out);
  EXPECT_EQ(result["result"], "failed");
  EXPECT_EQ(result["step"], "chip file");
  EXPECT_EQ(Json::parse(journal.Content())["step"], "chip file");
  EXPECT_NE(run.err.find("the simulated chip could not be written back to " + chip.Path()),
            std::string::npos)
      << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "said once: " << run.err;
}

// A serial file or a journal that cannot take what it must: status 4, and the serial file
// never again offers a number a chip took. The file size limit cuts the new number (the
// file's old one is kept and no chip is touched) or the journal line (the number is counted
// up all the same: the chip has it).
TEST(BatchDecisions, RecordsThatCannotBeWrittenEndWithStatus4) {
  TempFile input("image.hex", HexFile(Pattern(16)));
  for (const bool journalFails : {false, true}) {
    TempFile serial("serial", "41\n");
    std::string whole;
    while (whole.size() < 4000) whole += R"({"command":"blank","result":"ok"})" "\n";
    TempFile journal("journal", whole);
    std::vector<std::string> args = {"program", input.Path(), "--range", "0-1F", "--serial",
                                     "18:1:" + serial.Path(), "--sim"};  // no chip file
    if (journalFails) args.insert(args.end(), {"--journal", journal.Path()});
    const ProcessRun run = RunWithFileSizeLimit(args, journalFails ? 4096 : 2);
    EXPECT_EQ(run.status, 4) << run.out << run.err;
    // A number that cannot be stored stops the run before the chip: no byte moved, none shown.
    EXPECT_EQ(run.out.rfind(journalFails ? "program: ok, 32 bytes, " : "program: failed at serial, ",
                            0), 0u)
        << run.out;
    EXPECT_EQ(run.out.find("bytes") != std::string::npos, journalFails) << run.out;
    EXPECT_EQ(run.out.find(", serial 41, ") != std::string::npos, journalFails) << run.out;
    if (journalFails) {
      EXPECT_EQ(serial.Content(), "42\n");
      EXPECT_EQ(journal.Content(), whole);
      EXPECT_NE(run.err.find("--journal " + journal.Path()), std::string::npos) << run.err;
    } else {
      EXPECT_EQ(serial.Content(), "41\n");
      EXPECT_NE(run.err.find("(no chip was touched)"), std::string::npos) << run.err;
    }
  }
}

// --- files that do not fit the device -------------------------------------------------------

// A binary file's selected bytes (all, or those at odd or even offsets) fit when there are at
// most as many as the device holds from START, whatever --at is: the chip then verifies
// against them; one more is refused with status 4.
TEST(BatchDecisions, ABinaryFitsTheDeviceFromStart) {
  struct Method {
    const char* name;
    size_t (*length)(size_t selected);  // file bytes that give `selected` bytes
    bool (*selects)(size_t offset);
  };
  const Method methods[] = {
      {"all", [](size_t n) { return n; }, [](size_t) { return true; }},
      {"odd", [](size_t n) { return 2 * n; }, [](size_t i) { return i % 2 == 1; }},
      {"odd", [](size_t n) { return 2 * n + 1; }, [](size_t i) { return i % 2 == 1; }},
      {"even", [](size_t n) { return 2 * n - 1; }, [](size_t i) { return i % 2 == 0; }},
      {"even", [](size_t n) { return 2 * n; }, [](size_t i) { return i % 2 == 0; }},
  };
  for (const size_t size : {size_t{2048}, size_t{1024}}) {
    const Image image = Pattern(size + 1);
    ChipFile chip(Image(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(size)));
    for (const size_t at : {size_t{0}, size_t{0x100}}) {
      for (const Method& method : methods) {
        for (const size_t selected : {size - 1, size, size + 1}) {
          // Over the bytes loaded; the range's buffer side must fit the buffer: from 0100 on
          // it ends at 06FF (Z86E08).
          const size_t end = std::min({size - 1, selected - 1, 0x7FF - at});
          std::string file;
          for (size_t i = 0, k = 0; i < method.length(selected); ++i)
            file += static_cast<char>(method.selects(i) ? image[k++] : 0x5A);
          TempFile input("image.bin", file);
          std::vector<std::string> args =
              Args({"verify", input.Path(), "--load", method.name, "--range", "0-" + Hex(end),
                    "--at", Hex(at)},
                   chip);
          if (size == 1024) args.insert(args.end(), {"--device", "z86e04"});
          const ProcessRun run = RunBinary(args);
          const std::string name = std::string(method.name) + " " + std::to_string(file.size()) +
                                   " bytes, device " + std::to_string(size) + ", at " + Hex(at);
          EXPECT_EQ(run.status, selected <= size ? 0 : 4) << name << ": " << run.out << run.err;
          if (selected > size) {
            EXPECT_NE(run.err.find(": data outside the device (" + std::to_string(selected) +
                                   " bytes to load from address 0, the device holds " +
                                   std::to_string(size) + ")"),
                      std::string::npos)
                << name << ": " << run.err;
          }
        }
      }
    }
  }
}

// The input is opened once: what the chip gets is what the strict check saw, and a file
// changed after that cannot reach the chip (the kernel reports each open to a watch).
TEST(BatchDecisions, TheInputFileIsOpenedOnce) {
  for (const bool binary : {false, true}) {
    const Image bytes = Pattern(64);
    TempFile input(binary ? "image.bin" : "image.hex",
                   binary ? std::string(bytes.begin(), bytes.end()) : HexFile(bytes));
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Closes watched too: the kernel merges an event with an equal one unread just before it.
    ASSERT_GE(inotify_add_watch(watch, input.Path().c_str(), IN_OPEN | IN_CLOSE), 0);
    ChipFile chip;
    const ProcessRun run = RunBinary(Args({"program", input.Path(), "--range", "0-3F"}, chip));
    EXPECT_EQ(run.status, 0) << run.err;
    int opens = 0;
    alignas(inotify_event) char events[4096];
    for (ssize_t got; (got = read(watch, events, sizeof events)) > 0;)
      for (char* at = events; at < events + got;) {
        const auto* event = reinterpret_cast<inotify_event*>(at);
        opens += (event->mask & IN_OPEN) != 0;
        at += sizeof(inotify_event) + event->len;
      }
    close(watch);
    EXPECT_EQ(opens, 1) << (binary ? "binary" : "hex");
  }
}

// --- reads that report ok -------------------------------------------------------------------

// A read of a part range at the top of the device writes OUT from the buffer index of START
// (--at, or START itself), as far as the buffer goes; OUT's bytes are the chip's, and the
// result counts what it holds.
TEST(BatchDecisions, AReadAtTheTopOfTheDeviceWritesTheChipsBytes) {
  struct Case {
    size_t size, start, end;
    int at;  // -1: not given
    size_t bytes;
  };
  const Case cases[] = {
      {2048, 0x100, 0x7FF, -1, 0x700},   {2048, 0x100, 0x7FF, 0, 0x700},
      {2048, 0x100, 0x7FF, 0x200, 0x600}, {2048, 0x700, 0x7FF, 0x7F0, 0x10},
      {1024, 0x100, 0x3FF, -1, 0x300},   {1024, 0x100, 0x3FF, 0x600, 0x200},
  };
  for (const Case& c : cases) {
    const Image image = Pattern(c.size);
    ChipFile chip(image);
    const size_t at = c.at < 0 ? c.start : static_cast<size_t>(c.at);
    const Image wanted(image.begin() + static_cast<std::ptrdiff_t>(c.start),
                       image.begin() + static_cast<std::ptrdiff_t>(c.start + c.bytes));
    for (const bool binary : {true, false}) {
      TempFolder folder;
      const std::string out = folder.path + (binary ? "/out.bin" : "/out.hex");
      std::vector<std::string> args =
          Args({"read", out, "--range", Hex(c.start) + "-" + Hex(c.end)}, chip);
      if (c.at >= 0) args.insert(args.end(), {"--at", Hex(at)});
      if (c.size == 1024) args.insert(args.end(), {"--device", "z86e04"});
      const ProcessRun run = RunBinary(args);
      const std::string name = Hex(c.start) + "-" + Hex(c.end) + " at " + Hex(at);
      ASSERT_EQ(run.status, 0) << name << run.err;
      EXPECT_EQ(ReadWholeFile(out),
                binary ? std::string(wanted.begin(), wanted.end())
                       : IntelHexText(wanted, static_cast<uint16_t>(at)))
          << name;
      EXPECT_EQ(run.out.rfind("read: ok, " + std::to_string(c.bytes) + " bytes, ", 0), 0u)
          << run.out;
      EXPECT_EQ(folder.Names().size(), 1u) << name;
    }
  }
}

// A read whose OUT cannot be written in full, or that a stop signal ends, leaves no file of
// its own beside OUT; the journal names the stop.
TEST(BatchDecisions, AFailedOrStoppedReadLeavesNothingBesideOut) {
  ChipFile chip(Pattern(2048));
  {
    TempFolder folder;
    const ProcessRun run =
        RunWithFileSizeLimit(Args({"read", folder.path + "/out.bin"}, chip), 1000);
    EXPECT_EQ(run.status, 4) << run.out << run.err;
    EXPECT_EQ(folder.Names(), std::vector<std::string>{}) << run.err;
  }
  TempFolder folder;
  TempFile journal("journal", {}, false);
  bool sent = false;
  int status = -1;
  const std::string shown = RunOnTerminal(
      Args({"read", folder.path + "/out.bin", "--real-time", "--journal", journal.Path()}, chip),
      status, [&](pid_t child, const std::string& output) {
        if (!sent && output.find("Read ") != std::string::npos) {
          kill(child, SIGTERM);
          sent = true;
        }
      });
  ASSERT_TRUE(sent);
  EXPECT_EQ(status, 128 + SIGTERM);
  const std::vector<std::string> names = folder.Names();
  EXPECT_TRUE(names.empty() || names == std::vector<std::string>{"out.bin"}) << names.size();
  const Json entry = Json::parse(SplitLines(journal.Content()).at(0));
  EXPECT_EQ(entry["signal"], "SIGTERM");
  EXPECT_EQ(entry["step"], "read");
  EXPECT_EQ(entry["stopped"], true);
  ASSERT_TRUE(entry.contains("address")) << entry.dump();
  EXPECT_NE(shown.find("read: stopped by SIGTERM during read at " +
                       entry["address"].get<std::string>() + ", "),
            std::string::npos)
      << shown;
}

// --- the journal ----------------------------------------------------------------------------

// Every command's result, JSON object and journal line: the fields that fit the operation and
// no others (no signal without a stop, no bytes or checksum without a range, the address of a
// failure at 0000), and its bar on a terminal says failed only for a failed step.
TEST(BatchDecisions, EachResultHoldsTheFieldsOfItsOperation) {
  Image dirty = BlankImage();
  dirty[0] = 0x12;
  const Image pattern = Pattern(2048);
  TempFile input("image.hex", HexFile(Pattern(16)));
  TempFile small("image.hex", HexFile(Pattern(1024)));
  struct Case {
    std::vector<std::string> args;  // IN: the input file, SMALL: the 1024-byte one
    Image chip;
    int status;
    std::string line;  // the result line's start
    std::string step, address, wanted, read;
    int bytes;  // 0: no range; else from 0000, the sum of Pattern(bytes) their checksum
    std::string device = "z86e08";
  };
  const auto checksum = [](int bytes) {
    unsigned sum = 0;
    for (const uint8_t byte : Pattern(static_cast<size_t>(bytes))) sum += byte;
    return Hex4(sum & 0xFFFF);
  };
  const Case cases[] = {
      {{"identify"}, BlankImage(), 0, "identify: ok, LPT1, ", "", "", "", "", 0},
      {{"blank"}, BlankImage(), 0, "blank: ok, ", "", "", "", "", 0},
      {{"blank"}, dirty, 1, "blank: failed at blank check, address 0000: wanted FF, read 12, ",
       "blank check", "0000", "FF", "12", 0},
      {{"verify", "IN", "--range", "0-F"}, dirty, 1,
       "verify: failed at verify, address 0000: wanted 03, read 12, 16 bytes, checksum ",
       "verify", "0000", "03", "12", 16},
      {{"lock", "protect"}, BlankImage(), 0, "lock protect: ok, ", "", "", "", "", 0},
      {{"lock", "lownoise"}, BlankImage(), 0, "lock lownoise: ok, ", "", "", "", "", 0},
      {{"read", "OUT", "--device", "z86e04"}, Pattern(1024), 0, "read: ok, 1024 bytes, checksum ",
       "", "", "", "", 1024, "z86e04"},
      {{"program", "IN", "--range", "0-F"}, BlankImage(), 0, "program: ok, 16 bytes, checksum ",
       "", "", "", "", 16},
      {{"auto", "SMALL", "--device", "z86e04"}, BlankImage(1024), 0,
       "auto: ok, 1024 bytes, checksum ", "", "", "", "", 1024, "z86e04"},
  };
  for (const Case& c : cases) {
    const std::string name = c.args[0] + " " + std::to_string(c.status);
    for (const bool json : {false, true}) {
      ChipFile chip(c.chip);
      TempFile journal("journal", {}, false);
      TempFile out("out.bin", {}, false);
      std::vector<std::string> args;
      for (const std::string& a : c.args)
        args.push_back(a == "IN" ? input.Path() : a == "SMALL" ? small.Path()
                       : a == "OUT" ? out.Path() : a);
      args.insert(args.end(), {"--journal", journal.Path(), "--sim", "--sim-chip", chip.Path()});
      if (json) args.push_back("--json");
      const ProcessRun run = RunBinary(args);
      EXPECT_EQ(run.status, c.status) << name << run.err;
      std::vector<Json> entries = {Json::parse(SplitLines(journal.Content()).at(0))};
      if (json) {
        entries.push_back(Json::parse(run.out));
      } else {
        EXPECT_EQ(run.out.rfind(c.line + (c.bytes != 0 ? checksum(c.bytes) + ", " : ""), 0), 0u)
            << run.out;
        EXPECT_EQ(run.out.find(" bytes") != std::string::npos, c.bytes != 0) << run.out;
        EXPECT_EQ(run.out.find("SIG"), std::string::npos) << run.out;
      }
      for (const Json& entry : entries) {
        EXPECT_EQ(entry["command"], c.args[0]) << name;
        EXPECT_EQ(entry["result"], c.status == 0 ? "ok" : "failed") << name;
        EXPECT_EQ(entry["device"], c.device) << name;
        EXPECT_FALSE(entry.contains("signal")) << name;
        EXPECT_FALSE(entry.contains("stopped")) << name;
        for (const auto& [field, value] : {std::pair{"step", c.step}, {"address", c.address},
                                            {"wanted", c.wanted}, {"read", c.read}}) {
          EXPECT_EQ(entry.contains(field), !value.empty()) << name << ": " << field;
          if (!value.empty() && entry.contains(field)) {
            EXPECT_EQ(entry[field], value) << name;
          }
        }
        EXPECT_EQ(entry.contains("bytes"), c.bytes != 0) << name;
        EXPECT_EQ(entry.contains("checksum"), c.bytes != 0) << name;
        if (c.bytes != 0 && entry.contains("bytes")) {
          EXPECT_EQ(entry["bytes"], c.bytes) << name;
          EXPECT_EQ(entry["checksum"], checksum(c.bytes)) << name;
          EXPECT_EQ(entry["range"], "0000-" + Hex4(static_cast<unsigned>(c.bytes - 1))) << name;
          EXPECT_EQ(entry["buffer_start"], "0000") << name;
        }
        EXPECT_EQ(entry.contains("option"), c.args[0] == "lock") << name;
        if (c.args[0] == "lock") {
          EXPECT_EQ(entry["option"], c.args[1]) << name;
        }
      }
    }
    if (c.args[0] == "identify") continue;  // draws no bar
    ChipFile chip(c.chip);
    TempFile out("out.bin", {}, false);
    std::vector<std::string> args;
    for (const std::string& a : c.args)
      args.push_back(a == "IN" ? input.Path() : a == "SMALL" ? small.Path()
                     : a == "OUT" ? out.Path() : a);
    args.insert(args.end(), {"--sim", "--sim-chip", chip.Path()});
    int status = -1;
    const std::string shown = RunOnTerminal(args, status);
    EXPECT_EQ(status, c.status) << name;
    EXPECT_EQ(shown.find("failed\r\n") != std::string::npos, c.status != 0) << name << shown;
  }
}

// --- stop records and small things ----------------------------------------------------------

// With --port the adapter gets the start-up search's two tries on that one port: one that
// answers only the second time is found there as the search finds it; one that misses both
// is absent (status 3).
TEST(BatchDecisions, ThePortGetsBothIdentificationTries) {
  for (const bool port : {false, true}) {
    for (const int late : {0, 1, 2}) {
      std::vector<std::string> args = {"identify", "--sim", "--sim-late-id", std::to_string(late)};
      if (port) args.insert(args.end(), {"--port", "LPT1"});
      const ProcessRun run = RunBinary(args);
      EXPECT_EQ(run.status, late < 2 ? 0 : 3) << (port ? "--port " : "search ") << late << run.err;
    }
  }
}

// No parallel port to open ends a command with status 5 and says why: a named port that
// the system does not have is said so, with the ports it has.
TEST(BatchDecisions, NoParallelPortEndsWithStatus5AndAMessage) {
  const ProcessRun named = RunBinary({"identify", "--sim", "--port", "LPT3"});
  EXPECT_EQ(named.status, 5);
  EXPECT_EQ(named.err, "z8prog: LPT3: there is no such port; the system lists LPT1\n");
  const PathRun none = RunRealPath("", {{"--sim-ports", "0"}, "", false, std::nullopt}, {"identify"});
  EXPECT_EQ(none.status, 5) << none.err;
  EXPECT_NE(none.err.find("z8prog: no parallel port"), std::string::npos) << none.err;
  if (!HasPortAccess()) GTEST_SKIP() << NoPortAccessText();
  for (const char* port : {"LPT3", "/dev/parport7"}) {
    const PathRun run = RunRealPath("", {{"--sim-ports", "2"}, "", false, std::nullopt},
                                    {"identify", "--port", port});
    EXPECT_EQ(run.status, 5) << run.err;
    EXPECT_EQ(run.err, std::string("z8prog: ") + port + ": there is no such port; the system lists "
                       "LPT1 (/dev/parport0) and LPT2 (/dev/parport1)\n");
    EXPECT_EQ(ProgramAccesses(RegisterLines(run.deviceTrace)), std::vector<std::string>{}) << port;
  }
}

// One byte and one pulse are said in the singular.
TEST(BatchDecisions, OneByteAndOnePulseInTheSingular) {
  ChipFile chip(Pattern(2048));
  TempFile out("out.bin", {}, false);
  const ProcessRun run = RunBinary(Args({"read", out.Path(), "--range", "5-5"}, chip));
  EXPECT_EQ(run.out.rfind("read: ok, 1 byte, checksum 0026, ", 0), 0u) << run.out;
  const ProcessRun two = RunBinary(Args({"read", out.Path(), "--range", "5-6"}, chip));
  EXPECT_EQ(two.out.rfind("read: ok, 2 bytes, checksum ", 0), 0u) << two.out;
  for (const int pulses : {1, 2}) {
    PulseTelemetry figures;
    figures.pulses = pulses;
    EXPECT_EQ(PulseTelemetryText(figures, LongPulseMicroseconds).rfind(std::to_string(pulses) +
                                                (pulses == 1 ? " pulse, " : " pulses, "), 0), 0u)
        << PulseTelemetryText(figures, LongPulseMicroseconds);
  }
}

}  // namespace
}  // namespace batch_test
