// The pin recording (--vcd, and the emulated device's Z8PPDEV_VCD) read back by sigrok-cli
// with the z8adapter decoder: what the decoder finds in a run must be what the program did
// (its trace) and what the chip holds afterwards, with no warning on a good run and the
// right warning on a run that breaks an electrical rule on purpose. The recording must also
// survive sigrok's own conversions at a logic analyser's sample rates.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "adapter/latches.h"
#include "adapter/lines.h"
#include "tests/test_program.h"
#include "platform/pc/port_io.h"
#include "platform/pc/timing.h"
#include "tests/headless_run.h"
#include "tests/real_path_run.h"

namespace {

// What the decoder said about one recording.
struct Decoded {
  std::vector<std::string> lines;     // every annotation but the warnings, in order
  std::vector<std::string> warnings;
  std::map<int, int> pulses;          // program pulses at each address
  std::map<int, int> programmed;      // the byte of each address's last program pulse
  std::vector<double> pulseWidths;    // ms
  std::map<int, int> reads;           // the last byte read at each address
  std::vector<std::string> optionPulses;  // "protect" or "low noise"
  std::vector<double> optionWidths;   // ms
  std::vector<std::string> identifications;
};

bool HaveSigrok() { return RunProcess({"/bin/sh", "-c", "command -v sigrok-cli"}).status == 0; }

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// sigrok-cli on `input` (a command line part naming the input); the annotation texts of the
// rows `rows`, one a line, without the decoder's name.
std::vector<std::string> Annotations(const std::string& input, const std::string& decoder,
                                     const std::string& rows) {
  const ProcessRun run = RunProcess(
      {"/bin/sh", "-c", input + " -P " + decoder + " -A z8adapter=" + rows + " 2>&1"});
  EXPECT_EQ(run.status, 0) << run.out;
  std::vector<std::string> texts;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    const std::string prefix = "z8adapter-1: ";
    EXPECT_EQ(line.rfind(prefix, 0), 0u) << "not an annotation: " << line;
    if (line.rfind(prefix, 0) == 0) texts.push_back(line.substr(prefix.size()));
  }
  return texts;
}

// The recording as it is: sigrok's VCD reader skips its real (multi-bit) variables.
std::string VcdInput(const std::string& vcd) { return "sigrok-cli -I vcd -i " + Quoted(vcd); }

Decoded Decode(const std::string& input, const std::string& decoder = "z8adapter") {
  Decoded d;
  d.lines = Annotations(input, decoder, "latches:power:pulses:options:reads");
  d.warnings = Annotations(input, decoder, "warnings");
  static const std::regex pulse(R"(program ([0-9A-F]{4}) = ([0-9A-F]{2}), pulse (\d+), Vpp 12 V, ([0-9.]+) ms)");
  static const std::regex read(R"(read ([0-9A-F]{4}): ([0-9A-F]{2}))");
  static const std::regex option(R"(option pulse (protect|low noise), Vpp 12 V, ([0-9.]+) ms)");
  static const std::regex id(R"(identification ([0-9A-F]{8}))");
  std::smatch m;
  for (const std::string& line : d.lines) {
    if (std::regex_match(line, m, pulse)) {
      const int address = std::stoi(m[1], nullptr, 16);
      EXPECT_EQ(std::stoi(m[3]), ++d.pulses[address]) << line;
      d.programmed[address] = std::stoi(m[2], nullptr, 16);
      d.pulseWidths.push_back(std::stod(m[4]));
    } else if (std::regex_match(line, m, read)) {
      d.reads[std::stoi(m[1], nullptr, 16)] = std::stoi(m[2], nullptr, 16);
    } else if (std::regex_match(line, m, option)) {
      d.optionPulses.push_back(m[1]);
      d.optionWidths.push_back(std::stod(m[2]));
    } else if (std::regex_match(line, m, id)) {
      d.identifications.push_back(m[1]);
    }
  }
  return d;
}

std::string Bytes(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 151 + seed * 17 + (i >> 3)) & 0xFF);
  return bytes;
}

// One run of a command, on --sim or through the emulated device, with what it left.
struct CommandRun {
  ProcessRun process;
  std::string vcd;        // the program's --vcd
  std::string deviceVcd;  // the emulated device's, on the real path
  std::vector<std::string> trace;
  std::string chip;
  std::string options;    // the chip's option bits file
};

class PinRecordingDecoder : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!HaveSigrok()) GTEST_SKIP() << "sigrok-cli is not installed (scripts/install-deps)";
    if (Real() && !HasPortAccess()) GTEST_SKIP() << "no access to the emulated ports";
    setenv("SIGROKDECODE_DIR", Z8_SOURCE_DIR "/decoders", 1);
  }
  void TearDown() override {
    for (const std::string& file : files_) std::remove(file.c_str());
  }
  bool Real() const { return GetParam(); }
  std::string Temporary(const std::string& stem) {
    files_.push_back(TemporaryPath(stem));
    return files_.back();
  }

  // `sim`: --sim-* options (Z8PPDEV_SIM on the real path) besides the chip file.
  CommandRun RunCommand(std::vector<std::string> args, std::vector<std::string> sim = {},
                 const std::string& chipImage = {}) {
    CommandRun run;
    const std::string chip = Temporary("chip");
    files_.push_back(chip + ".options");
    if (!chipImage.empty()) WriteWholeFile(chip, chipImage);
    const std::string vcd = Temporary("vcd");
    const std::string deviceVcd = Temporary("devvcd");
    const std::string trace = Temporary("trace");
    sim.insert(sim.begin(), {"--sim-chip", chip});
    args.insert(args.end(), {"--vcd", vcd, "--trace", trace, "--quiet"});
    std::vector<std::string> command;
    if (Real()) {
      std::string simVariable;
      for (const std::string& word : sim) simVariable += (simVariable.empty() ? "" : " ") + word;
      // A sanitized program checks that its runtime loads first; the device library has none.
      const char* asan = std::getenv("ASAN_OPTIONS");
      command = {"/usr/bin/env", "LD_PRELOAD=" Z8PPDEV_LIBRARY, "Z8PPDEV_SIM=" + simVariable,
                 "Z8PPDEV_VCD=" + deviceVcd,
                 "ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":verify_asan_link_order=0",
                 Z8PROG_BINARY};
      command.insert(command.end(), args.begin(), args.end());
    } else {
      command = {Z8PROG_BINARY};
      command.insert(command.end(), args.begin(), args.end());
      command.push_back("--sim");
      command.insert(command.end(), sim.begin(), sim.end());
    }
    run.process = RunProcess(command);
    run.vcd = vcd;
    run.deviceVcd = deviceVcd;
    std::istringstream lines(ReadWholeFile(trace));
    for (std::string line; std::getline(lines, line);) run.trace.push_back(line);
    run.chip = ReadWholeFile(chip);
    run.options = ReadWholeFile(chip + ".options");
    return run;
  }

  // The program's recording, and on the real path also the device's: the same annotations
  // but for the pulse widths, which the real clock makes differ by microseconds.
  // On the real clock a busy machine may hold a pulse past 1.5 ms, and the recording's
  // spacing of close accesses may lengthen one: long pulses are judged on the virtual clock.
  std::vector<Decoded> Recordings(const CommandRun& run) {
    std::vector<Decoded> decoded = {Decode(VcdInput(run.vcd))};
    if (Real()) decoded.push_back(Decode(VcdInput(run.deviceVcd)));
    if (Real()) {
      for (Decoded& d : decoded)
        std::erase_if(d.warnings, [](const std::string& w) { return w.starts_with("program pulse longer than"); });
    }
    if (Real()) {
      const auto withoutWidths = [](std::vector<std::string> lines) {
        static const std::regex width(R"(, [0-9.]+ ms$)");
        for (std::string& line : lines) line = std::regex_replace(line, width, "");
        return lines;
      };
      EXPECT_EQ(withoutWidths(decoded[0].lines), withoutWidths(decoded[1].lines))
          << "the program's and the device's recordings differ";
    }
    return decoded;
  }

  std::vector<std::string> files_;
};

int WaitLines(const std::vector<std::string>& trace, const std::string& line) {
  int count = 0;
  for (const std::string& l : trace) count += l == line;
  return count;
}

TEST_P(PinRecordingDecoder, StartUpShowsTheIdentification) {
  const CommandRun run = RunCommand({"identify"});
  ASSERT_EQ(run.process.status, 0) << run.process.err;
  for (const Decoded& d : Recordings(run)) {
    EXPECT_EQ(d.warnings, std::vector<std::string>{});
    ASSERT_FALSE(d.identifications.empty());
    for (const std::string& id : d.identifications) EXPECT_EQ(id, "47E08A25");
    EXPECT_TRUE(d.pulses.empty());
  }
}

TEST_P(PinRecordingDecoder, ReadShowsEveryByteOfTheChip) {
  const std::string image = Bytes(2048, 1);
  const std::string out = Temporary("read");
  const CommandRun run = RunCommand({"read", out, "--format", "bin"}, {}, image);
  ASSERT_EQ(run.process.status, 0) << run.process.err;
  ASSERT_EQ(ReadWholeFile(out), image);
  for (const Decoded& d : Recordings(run)) {
    EXPECT_EQ(d.warnings, std::vector<std::string>{});
    ASSERT_EQ(d.reads.size(), 2048u);
    for (const auto& [address, byte] : d.reads)
      ASSERT_EQ(byte, static_cast<uint8_t>(image[address])) << "address " << address;
    EXPECT_TRUE(d.pulses.empty());
  }
}

// Each byte gets its pulse and the extra one; the weak byte at 5 holds at its third pulse
// and gets no extra one.
TEST_P(PinRecordingDecoder, ProgramShowsEachByteWithItsPulses) {
  const std::string image = Bytes(16, 2);
  const std::string file = Temporary("image");
  WriteWholeFile(file, image);
  const CommandRun run = RunCommand({"program", file, "--format", "bin", "--range", "0-F"},
                             {"--sim-weak", "5:3"});
  ASSERT_EQ(run.process.status, 0) << run.process.err;
  ASSERT_EQ(run.chip.substr(0, 16), image);
  for (const Decoded& d : Recordings(run)) {
    EXPECT_EQ(d.warnings, std::vector<std::string>{});
    ASSERT_EQ(d.programmed.size(), 16u);
    int total = 0;
    for (const auto& [address, byte] : d.programmed) {
      EXPECT_EQ(byte, static_cast<uint8_t>(run.chip[address])) << "address " << address;
      EXPECT_EQ(d.pulses.at(address), address == 5 ? 3 : 2) << "address " << address;
      EXPECT_EQ(d.reads.at(address), byte) << "the read-back after the last pulse";
      total += d.pulses.at(address);
    }
    // Every 1 ms wait of the program's trace is a program pulse.
    EXPECT_EQ(total, WaitLines(run.trace, "wait 1"));
    for (double width : d.pulseWidths) EXPECT_GE(width, 1.0);
  }
}

TEST_P(PinRecordingDecoder, AutoProgramShowsTheWholeChipAndTheProtectPulse) {
  const std::string image = Bytes(2048, 3);
  const std::string file = Temporary("image");
  WriteWholeFile(file, image);
  const CommandRun run = RunCommand({"auto", file, "--format", "bin"});
  ASSERT_EQ(run.process.status, 0) << run.process.err;
  ASSERT_EQ(run.chip, image);
  EXPECT_NE(run.options.find("protect=1"), std::string::npos);
  for (const Decoded& d : Recordings(run)) {
    EXPECT_EQ(d.warnings, std::vector<std::string>{});
    ASSERT_EQ(d.programmed.size(), 2048u);
    for (const auto& [address, byte] : d.programmed) {
      ASSERT_EQ(byte, static_cast<uint8_t>(image[address])) << "address " << address;
      ASSERT_EQ(d.pulses.at(address), 2) << "address " << address;
    }
    EXPECT_EQ(static_cast<int>(d.pulseWidths.size()), WaitLines(run.trace, "wait 1") - 1)
        << "every 1 ms wait but the option sequence's settling is a program pulse";
    EXPECT_EQ(d.optionPulses, std::vector<std::string>{"protect"});
  }
  // The decoder's binary output of the programmed bytes is the file.
  const ProcessRun bytes = RunProcess({"/bin/sh", "-c", VcdInput(run.vcd) + " -P z8adapter -B z8adapter=image"});
  ASSERT_EQ(bytes.status, 0) << bytes.err;
  EXPECT_TRUE(bytes.out == image) << "the image output differs from the file";
}

TEST_P(PinRecordingDecoder, LockShowsOneOptionPulse) {
  for (const char* option : {"protect", "lownoise"}) {
    SCOPED_TRACE(option);
    const CommandRun run = RunCommand({"lock", option});
    ASSERT_EQ(run.process.status, 0) << run.process.err;
    EXPECT_NE(run.options.find(std::string(option) + "=1"), std::string::npos);
    for (const Decoded& d : Recordings(run)) {
      EXPECT_EQ(d.warnings, std::vector<std::string>{});
      EXPECT_EQ(d.optionPulses,
                std::vector<std::string>{std::string(option) == "protect" ? "protect" : "low noise"});
      ASSERT_EQ(d.optionWidths.size(), 1u);
      EXPECT_GE(d.optionWidths[0], 200.0);
      EXPECT_TRUE(d.pulses.empty());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, PinRecordingDecoder, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "EmulatedDevice" : "Sim"; });

// Runs that break a rule on purpose: the driver's own operations put together wrongly, and
// raw port writes, recorded by --vcd on the simulator.
struct Fault {
  std::vector<std::string> warnings;
  void (*run)();
};

void Startup() {
  SelectPort(programAdapter, 0x378);
  AdapterStartup(programAdapter);
}

// The lines as a program pulse and an option pulse want them.
void ProgramMode() {
  Startup();
  SetVppLevel(programAdapter, 12);
  SetSocketPower(programAdapter, true);
  SetModeLine(programAdapter, 12);
  SetVpp(programAdapter, true);
  SetOptionLine(programAdapter, 0);
  SetVccLevel(programAdapter, 6);
  DataDriveOn(programAdapter);
}

void OptionMode() {
  Startup();
  SetSocketPower(programAdapter, true);
  SetVpp(programAdapter, true);
  SetVccLevel(programAdapter, 6);
  SetModeLine(programAdapter, 12);
  SetOptionLine(programAdapter, 12);
}

const Fault Faults[] = {
    {{"programming voltage on without the supply"}, [] { Startup(); SetVpp(programAdapter, true); }},
    {{"supply switched off under the programming voltage"},
     [] { Startup(); SetSocketPower(programAdapter, true); SetVpp(programAdapter, true); SetSocketPower(programAdapter, false); }},
    {{"program pulse shorter than 1 ms"}, [] { ProgramMode(); SetProgramLine(programAdapter, 0); SetProgramLine(programAdapter, 1); }},
    {{"program pulse longer than 1.5 ms"},
     [] { ProgramMode(); SetProgramLine(programAdapter, 0); Delay(2); SetProgramLine(programAdapter, 1); }},
    {{"program pulse with a 5 V supply", "program pulse with the programming voltage off"},
     [] { ProgramMode(); SetVccLevel(programAdapter, 5); SetVpp(programAdapter, false); SetProgramLine(programAdapter, 0); Delay(1); SetProgramLine(programAdapter, 1); }},
    {{"an address clock during a program pulse", "program pulse longer than 1.5 ms"},
     [] { ProgramMode(); SetProgramLine(programAdapter, 0); ClockAddress(programAdapter, 1); SetProgramLine(programAdapter, 1); }},
    {{"option pulse shorter than 100 ms"},
     [] { OptionMode(); SetProgramLine(programAdapter, 0); Delay(50); SetProgramLine(programAdapter, 1); }},
    {{"program-line pulse with the option line at 5: neither a program nor an option pulse"},
     [] { ProgramMode(); SetOptionLine(programAdapter, 5); SetProgramLine(programAdapter, 0); Delay(1); SetProgramLine(programAdapter, 1); }},
    {{"mode line: both bits 0"}, [] { Startup(); WriteLatch(programAdapter, 4, 0x3D); WriteLatch(programAdapter, 3, 0x2C); }},
    {{"option line: both bits 0"}, [] { Startup(); WriteLatch(programAdapter, 3, 0xA4); WriteLatch(programAdapter, 1, 0xDF); }},
    {{"data drive on while the chip drives its outputs"},
     [] { Startup(); EnterReadMode(programAdapter, 0); SetOutputEnable(programAdapter, 0); DataDriveOn(programAdapter); }},
};

class PinRecordingSigrok : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveSigrok()) GTEST_SKIP() << "sigrok-cli is not installed (scripts/install-deps)";
    setenv("SIGROKDECODE_DIR", Z8_SOURCE_DIR "/decoders", 1);
  }
};

TEST_F(PinRecordingSigrok, EachBrokenRuleIsWarnedOnce) {
  const std::string vcd = TemporaryPath("fault.vcd");
  for (const Fault& fault : Faults) {
    SCOPED_TRACE(fault.warnings[0]);
    RunHeadlessProgram(fault.run, "", {"--sim", "--vcd", vcd});
    EXPECT_EQ(Decode(VcdInput(vcd)).warnings, fault.warnings);
  }
  std::remove(vcd.c_str());
}

// The pins of a VCD as sigrok reads them: per channel, its changes (time in microseconds,
// level); an unknown level counts as low, as sigrok takes it.
using Changes = std::map<std::string, std::vector<std::pair<double, int>>>;

Changes PinChanges(const std::string& text, const std::set<std::string>& names) {
  Changes changes;
  std::map<std::string, std::string> nameOf;
  double unit = 1;  // microseconds per time step
  std::istringstream words(text);
  double now = 0;
  bool inDefinitions = true;
  for (std::string word; words >> word;) {
    if (inDefinitions) {
      if (word == "$timescale") {
        std::string number, scale;
        words >> number >> scale;
        unit = std::stod(number) * (scale == "us" ? 1 : scale == "ns" ? 1e-3 : scale == "ps" ? 1e-6 : 1e3);
      } else if (word == "$var") {
        std::string type, width, id, name;
        words >> type >> width >> id >> name;
        if (width == "1" && names.contains(name)) nameOf[id] = name;
      } else if (word == "$enddefinitions") {
        inDefinitions = false;
      }
      continue;
    }
    if (word[0] == '#') {
      now = std::stod(word.substr(1)) * unit;
    } else if (word[0] == 'b' || word[0] == 'r') {
      words >> word;  // its identifier
    } else if (word[0] == '0' || word[0] == '1' || word[0] == 'x') {
      const auto it = nameOf.find(word.substr(1));
      if (it == nameOf.end()) continue;
      auto& list = changes[it->second];
      const int level = word[0] == '1';
      if (list.empty() || list.back().second != level) list.push_back({now, level});
    }
  }
  return changes;
}

// The port's pins in the order of the binary capture's channels 0 to 15.
const std::vector<std::string> CaptureChannels = {
    "d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "nstrobe", "nautofd", "ninit", "nselectin",
    "nack", "busy", "paperout", "select"};

// `changes` sampled at `rate` samples a microsecond: the raw two-byte samples of a logic
// analyser with the channels above.
std::string Samples(const Changes& changes, int rate, double end) {
  std::string samples;
  std::array<size_t, 16> next{};
  uint16_t levels = 0;
  const long count = static_cast<long>(end * rate);
  samples.reserve(static_cast<size_t>(count) * 2);
  for (long n = 0; n < count; ++n) {
    const double t = static_cast<double>(n) / rate;
    for (int c = 0; c < 16; ++c) {
      const auto it = changes.find(CaptureChannels[c]);
      if (it == changes.end()) continue;
      while (next[c] < it->second.size() && it->second[next[c]].first <= t) {
        levels = static_cast<uint16_t>(it->second[next[c]].second ? levels | (1u << c) : levels & ~(1u << c));
        ++next[c];
      }
    }
    samples += static_cast<char>(levels & 0xFF);
    samples += static_cast<char>(levels >> 8);
  }
  return samples;
}

// A short Program run's recording, through srzip and back: at 1 MHz by sigrok's own reading
// of the VCD, at 24 MHz as a logic analyser's capture would hold it. The decoder finds the
// same, and sigrok's VCD of the srzip has the same pin changes.
TEST_F(PinRecordingSigrok, TheRecordingSurvivesSigroksConversions) {
  const std::string image = Bytes(4, 4);
  const std::string file = TemporaryPath("image");
  const std::string chip = TemporaryPath("chip");
  const std::string vcd = TemporaryPath("run.vcd");
  const std::string srzip = TemporaryPath("run.sr");
  const std::string raw = TemporaryPath("run.raw");
  WriteWholeFile(file, image);
  const ProcessRun run = RunBinary({"program", file, "--format", "bin", "--range", "0-3", "--quiet",
                                    "--vcd", vcd, "--sim", "--sim-chip", chip, "--sim-weak", "2:2"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Decoded original = Decode(VcdInput(vcd));
  ASSERT_EQ(original.programmed.size(), 4u);
  const std::set<std::string> names(CaptureChannels.begin(), CaptureChannels.end());
  const std::string text = ReadWholeFile(vcd);
  const Changes pins = PinChanges(text, names);

  // 1 MHz.
  ASSERT_EQ(RunProcess({"/bin/sh", "-c", VcdInput(vcd) + " -O srzip -o " + Quoted(srzip)}).status, 0);
  const Decoded at1 = Decode("sigrok-cli -i " + Quoted(srzip));
  EXPECT_EQ(at1.lines, original.lines);
  EXPECT_EQ(at1.warnings, original.warnings);
  const ProcessRun back1 = RunProcess({"/bin/sh", "-c", "sigrok-cli -i " + Quoted(srzip) + " -O vcd"});
  ASSERT_EQ(back1.status, 0);
  EXPECT_EQ(PinChanges(back1.out, names), pins);

  // 24 MHz: channels by number, as a capture names them.
  const double end = std::stod(text.substr(text.rfind('#') + 1));
  WriteWholeFile(raw, Samples(pins, 24, end));
  std::remove(srzip.c_str());
  ASSERT_EQ(RunProcess({"/bin/sh", "-c", "sigrok-cli -I binary:numchannels=16:samplerate=24000000 -i " +
                                           Quoted(raw) + " -O srzip -o " + Quoted(srzip)}).status, 0);
  std::string map = "z8adapter";
  for (size_t c = 0; c < CaptureChannels.size(); ++c) map += ":" + CaptureChannels[c] + "=" + std::to_string(c);
  const Decoded at24 = Decode("sigrok-cli -i " + Quoted(srzip), map);
  EXPECT_EQ(at24.lines, original.lines);
  EXPECT_EQ(at24.warnings, original.warnings);
  const ProcessRun back24 = RunProcess({"/bin/sh", "-c", "sigrok-cli -i " + Quoted(srzip) + " -O vcd"});
  ASSERT_EQ(back24.status, 0);
  // The capture's channels are named 0 to 15; each change within one sample of its time.
  std::set<std::string> numbers;
  for (size_t c = 0; c < CaptureChannels.size(); ++c) numbers.insert(std::to_string(c));
  const Changes captured = PinChanges(back24.out, numbers);
  for (size_t c = 0; c < CaptureChannels.size(); ++c) {
    SCOPED_TRACE(CaptureChannels[c]);
    const auto& want = pins.at(CaptureChannels[c]);
    const auto it = captured.find(std::to_string(c));
    ASSERT_NE(it, captured.end());
    ASSERT_EQ(it->second.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_NEAR(it->second[i].first, want[i].first, 1.0 / 24 + 1e-9);
      EXPECT_EQ(it->second[i].second, want[i].second);
    }
  }
  for (const std::string& f : {file, chip, chip + ".options", vcd, srzip, raw}) std::remove(f.c_str());
}

}  // namespace

namespace {

// A cheap 8-channel analyser on the four control pins and d0 to d3: the program line, the
// supply and the programming voltage still decode, the bytes' high halves show as "?".
TEST_F(PinRecordingSigrok, AnEightChannelCaptureStillShowsThePulses) {
  const std::string file = TemporaryPath("image");
  const std::string chip = TemporaryPath("chip");
  const std::string vcd = TemporaryPath("run.vcd");
  WriteWholeFile(file, "\x5A\xC3");
  const ProcessRun run = RunBinary({"program", file, "--format", "bin", "--range", "0-1", "--quiet",
                                    "--vcd", vcd, "--sim", "--sim-chip", chip});
  ASSERT_EQ(run.status, 0) << run.err;
  std::string map = "z8adapter";
  for (const char* pin : {"d0", "d1", "d2", "d3", "nstrobe", "nautofd", "ninit", "nselectin"})
    map += std::string(":") + pin + "=" + pin;
  const std::vector<std::string> pulses = Annotations(VcdInput(vcd), map, "pulses");
  ASSERT_EQ(pulses.size(), 4u);
  EXPECT_EQ(pulses[0].substr(0, 37), "program 0000 = ?A, pulse 1, Vpp on, ?");
  EXPECT_EQ(pulses[3].substr(0, 37), "program 0001 = ?3, pulse 2, Vpp on, ?");
  EXPECT_EQ(Annotations(VcdInput(vcd), map, "warnings"), std::vector<std::string>{});
  for (const std::string& f : {file, chip, chip + ".options", vcd}) std::remove(f.c_str());
}

// The file itself, without sigrok: its header names the variables of the pin recording's
// contract, the virtual clock gives each port access 1 us and each wait its length, and a
// file that cannot be created or written fails the run as the trace does.
TEST(PinRecordingFile, EveryFrontEndWritesItOnTheVirtualClock) {
  const std::string vcd = TemporaryPath("front.vcd");
  const std::string trace = TemporaryPath("front.trace");
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {{"identify", "--sim"}, 0},
      {{"blank", "--sim", "--quiet"}, 0},
      {{"--check-ports", "--sim"}, 0},
      {{"--sim", "--keys", "-"}, 3},  // the full screen, its key script used up at once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--vcd", vcd, "--trace", trace});
    const ProcessRun run = RunBinary(args);
    ASSERT_EQ(run.status, c.status) << run.err;
    const std::string text = ReadWholeFile(vcd);
    ASSERT_EQ(text.rfind("$timescale 1 us $end\n$scope module port $end\n", 0), 0u);
    EXPECT_NE(text.find("$scope module adapter $end"), std::string::npos);
    for (const char* name : {"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "nstrobe", "nautofd",
                             "ninit", "nselectin", "nack", "busy", "paperout", "select", "nerror",
                             "supply", "vpp", "program", "oe", "drive", "clear", "clock"})
      EXPECT_TRUE(std::regex_search(text, std::regex(std::string(R"(\$var wire 1 \S+ )") + name + R"( \$end)"))) << name;
    // Multi-bit variables are reals, which sigrok's VCD reader skips and GTKWave shows as numbers.
    for (const char* name : {"lpt", "latch1", "latch5", "supply_level", "vpp_level", "mode", "option", "address"})
      EXPECT_TRUE(std::regex_search(text, std::regex(std::string(R"(\$var real 64 \S+ )") + name + R"( \$end)"))) << name;
    EXPECT_EQ(text.find("\nb"), std::string::npos) << "a binary vector";
    // The last time: 1 us for every port access and the waits' length.
    long expected = 0;
    std::istringstream lines(ReadWholeFile(trace));
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("out ", 0) == 0 || line.rfind("in ", 0) == 0) expected += 1;
      if (line.rfind("wait ", 0) == 0) expected += std::stol(line.substr(5)) * 1000;
    }
    EXPECT_EQ(std::stol(text.substr(text.rfind('#') + 1)), expected);
  }
  std::remove(vcd.c_str());
  std::remove(trace.c_str());
}

// Every variable's changes, by name: (time, value) with the value as written ("0", "1", "x"
// for a wire, the number for a real).
std::map<std::string, std::vector<std::pair<long, std::string>>> AllChanges(const std::string& text) {
  std::map<std::string, std::vector<std::pair<long, std::string>>> changes;
  std::map<std::string, std::string> nameOf;
  std::istringstream words(text);
  long now = 0;
  bool inDefinitions = true;
  for (std::string word; words >> word;) {
    if (inDefinitions) {
      if (word == "$var") {
        std::string type, width, id, name;
        words >> type >> width >> id >> name;
        nameOf[id] = name;
      } else if (word == "$enddefinitions") {
        inDefinitions = false;
      }
      continue;
    }
    std::string value, id;
    if (word[0] == '#') {
      now = std::stol(word.substr(1));
      continue;
    } else if (word[0] == 'r') {
      value = word.substr(1);
      words >> id;
    } else if (word[0] == '0' || word[0] == '1' || word[0] == 'x') {
      value = word.substr(0, 1);
      id = word.substr(1);
    } else {
      continue;  // $dumpvars, $end
    }
    auto& list = changes[nameOf.at(id)];
    if (list.empty() || list.back().second != value) list.push_back({now, value});
  }
  return changes;
}

// GTKWave's own reader (vcd2fst, then fst2vcd back) keeps every change of every variable, and
// the levels are numbers: the mode line at 12, not 0C.
TEST(PinRecordingFile, GtkWaveReadsEveryChangeAndTheLevelsAsNumbers) {
  if (RunProcess({"/bin/sh", "-c", "command -v vcd2fst && command -v fst2vcd"}).status != 0)
    GTEST_SKIP() << "GTKWave is not installed (scripts/install-deps --tests)";
  const std::string file = TemporaryPath("image");
  const std::string chip = TemporaryPath("chip");
  const std::string vcd = TemporaryPath("run.vcd");
  const std::string fst = TemporaryPath("run.fst");
  WriteWholeFile(file, "\x5A\xC3");
  ASSERT_EQ(RunBinary({"program", file, "--format", "bin", "--range", "0-1", "--quiet", "--vcd", vcd,
                       "--sim", "--sim-chip", chip}).status, 0);
  ASSERT_EQ(RunProcess({"/usr/bin/env", "vcd2fst", vcd, fst}).status, 0);
  const ProcessRun back = RunProcess({"/usr/bin/env", "fst2vcd", fst});
  ASSERT_EQ(back.status, 0) << back.err;
  const auto written = AllChanges(ReadWholeFile(vcd));
  EXPECT_EQ(AllChanges(back.out), written);
  ASSERT_TRUE(written.contains("mode"));
  std::set<std::string> modes;
  for (const auto& [time, value] : written.at("mode")) modes.insert(value);
  EXPECT_EQ(modes, (std::set<std::string>{"nan", "5", "12"}));
  for (const std::string& f : {file, chip, chip + ".options", vcd, fst}) std::remove(f.c_str());
}

TEST(PinRecordingFile, AFileThatCannotBeWrittenFailsTheRun) {
  struct Case {
    std::vector<std::string> args;
    std::string file;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {{"identify", "--sim"}, "/dev/full", 4, "--vcd /dev/full: could not be written in full"},
      {{"--sim", "--keys", "-"}, "/dev/full", 1, "--vcd /dev/full: could not be written in full"},
      {{"identify", "--sim"}, "/nonexistent/run.vcd", 4, "--vcd /nonexistent/run.vcd: cannot create the file"},
      {{"--sim", "--keys", "-"}, "/nonexistent/run.vcd", 2, "--vcd /nonexistent/run.vcd: cannot create the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.file);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--vcd", c.file});
    const ProcessRun run = RunBinary(args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

}  // namespace
