// Crash signals (SIGSEGV, SIGBUS, SIGABRT, ...) in every batch command and in --check-ports
// end as in the full screen: the crash stop parks the adapter from the signal handler, the
// run ends with the signal's own status, and a line (the guardian's, on real ports) says
// where it stopped. On the real path the signal comes at a chosen control write of the
// process (libz8crashat.so), so even the shortest command is hit in the middle of a latch
// write; on --sim it comes once the trace has grown to a size drawn within the command.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "tests/guarded_run.h"
#include "tests/headless_run.h"
#include "tests/real_path_run.h"
#include "tests/trace_latches.h"

namespace {

constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

// An Intel HEX file of `count` bytes of `value` from address 0.
std::string HexFile(unsigned count, unsigned value) {
  std::string text;
  char line[80];
  for (unsigned address = 0; address < count; address += 16) {
    unsigned sum = 16 + (address >> 8) + (address & 0xFF);
    std::string bytes;
    for (int i = 0; i < 16; ++i) {
      char byte[3];
      std::snprintf(byte, sizeof byte, "%02X", value);
      bytes += byte;
      sum += value;
    }
    std::snprintf(line, sizeof line, ":10%04X00%s%02X\n", address, bytes.c_str(), (0x100 - sum % 0x100) % 0x100);
    text += line;
  }
  return text + ":00000001FF\n";
}

struct Command {
  const char* name;
  std::vector<std::string> args;  // "@" stands for the run's input file
  unsigned fill;                  // the input file's bytes
};

// Over a quarter of the Z86E04, so that a real-time run takes a second or less.
std::vector<Command> Commands() {
  const std::vector<std::string> quarter = {"--device", "z86e04", "--range", "0-FF"};
  auto with = [&](std::vector<std::string> args) {
    args.insert(args.end(), quarter.begin(), quarter.end());
    return args;
  };
  return {{"identify", {"identify"}, 0},
          {"blank", {"blank", "--device", "z86e04"}, 0},
          {"read", with({"read", "out.hex"}), 0},
          {"verify", with({"verify", "@"}), 0xFF},
          {"program", with({"program", "@"}), 0x5A},
          {"auto", with({"auto", "@"}), 0x5A},
          {"lock", {"lock", "protect", "--device", "z86e04"}, 0},
          {"check-ports", {"--check-ports"}, 0}};
}

void StartCommand(GuardedRun& run, const Command& command) {
  WriteWholeFile(run.File("in.hex"), HexFile(256, command.fill));
  std::vector<std::string> args;
  for (const std::string& arg : command.args)
    args.push_back(arg == "@" ? run.File("in.hex") : arg == "out.hex" ? run.File("out.hex") : arg);
  run.Start(args, "--sim-chip " + run.File("chip.bin"));
}

// A control write of the process itself (the driver's own claim writes are no ioctl of it).
bool IsControlWrite(const std::string& line) {
  return (line.starts_with("out 037A ") || line.starts_with("out 027A ") || line.starts_with("out 03BE ")) &&
         !IsClaimWrite(line);
}

// The control writes of a clean run's device trace: how many, and the number of the first
// that stores a latch.
struct Writes {
  long total = 0;
  long firstStore = 0;
};
Writes CountWrites(const std::vector<std::string>& device) {
  Writes writes;
  for (const std::string& line : device) {
    if (!IsControlWrite(line)) continue;
    ++writes.total;
    const bool store = line == "out 037A 05" || line == "out 037A 0D" || line == "out 037A 0F" ||
                       line == "out 037A 06" || line == "out 037A 0E";
    if (store && writes.firstStore == 0) writes.firstStore = writes.total;
  }
  return writes;
}

// The line that says where the run stopped, and the journal's, for an operation under way.
void ExpectRecord(const GuardedRun& run, int signal, bool operation) {
  const std::string err = ReadWholeFile(run.File("err"));
  const std::string said = "z8prog: stopped by " + std::string("SIG") + sigabbrev_np(signal);
  EXPECT_NE(err.find(said), std::string::npos) << err;
  if (!operation) return;
  const std::vector<std::string> journal = FileLines(run.File("journal"));
  // A crash once the record was written (at the last writes, the port let go of at the end):
  // the journal keeps the chip's own record.
  if (err.find("no chip operation was running") != std::string::npos) {
    ASSERT_FALSE(journal.empty()) << err;
    EXPECT_FALSE(nlohmann::json::parse(journal.back()).contains("stopped")) << journal.back();
    return;
  }
  ASSERT_FALSE(journal.empty()) << err;
  const nlohmann::json record = nlohmann::json::parse(journal.back());
  EXPECT_EQ(record["signal"], std::string("SIG") + sigabbrev_np(signal));
  // A crash once the chip's operation was over leaves the chip's own record, not a stop.
  if (err.find("chip operation was over") != std::string::npos) {
    EXPECT_FALSE(record.contains("stopped")) << journal.back();
  } else {
    EXPECT_EQ(record["stopped"], true) << journal.back();
  }
}

TEST(BatchCrashStop, ACrashAtAnyControlWriteOfEveryCommandParksTheAdapter) {
  if (!HasPortAccess()) GTEST_SKIP() << "needs access to the emulated ports (root or group lp)";
  const std::vector<Command> commands = Commands();
  // One clean run of each, at once, to count its control writes.
  std::vector<std::unique_ptr<GuardedRun>> clean;
  for (const Command& command : commands) {
    clean.push_back(std::make_unique<GuardedRun>());
    StartCommand(*clean.back(), command);
  }
  std::vector<Writes> writes;
  for (size_t i = 0; i < commands.size(); ++i) {
    clean[i]->Reap();
    writes.push_back(CountWrites(FileLines(clean[i]->File("device"))));
    ASSERT_GT(writes.back().firstStore, 0) << commands[i].name << ": "
                                           << ReadWholeFile(clean[i]->File("err"));
  }
  std::random_device seedSource;
  const unsigned seed = seedSource();
  SCOPED_TRACE("random seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // Two crashes in each, with different signals, at control writes drawn from the first
  // latch store on.
  std::vector<std::unique_ptr<GuardedRun>> crashed;
  std::vector<int> signals;
  std::vector<long> at;
  for (size_t i = 0; i < 2 * commands.size(); ++i) {
    const Writes& count = writes[i % commands.size()];
    at.push_back(std::uniform_int_distribution<long>(count.firstStore, count.total)(random));
    signals.push_back(CrashSignals[i % std::size(CrashSignals)]);
    crashed.push_back(std::make_unique<GuardedRun>());
    crashed.back()->crashAt = std::to_string(at.back()) + ":" + std::to_string(signals.back());
    StartCommand(*crashed.back(), commands[i % commands.size()]);
  }
  for (size_t i = 0; i < crashed.size(); ++i) {
    GuardedRun& run = *crashed[i];
    // Collected only once the guardian is done, so that it can always tell the signal (after
    // the collection only Linux 6.15 and later keep it for it).
    run.WaitEnded();
    for (pid_t other : run.Others()) EXPECT_TRUE(GuardedRun::WaitGone(other, std::chrono::seconds(20)));
    run.Reap();
    const Command& command = commands[i % commands.size()];
    SCOPED_TRACE(std::string(command.name) + ", signal " + sigabbrev_np(signals[i]) +
                 " at control write " + std::to_string(at[i]));
    EXPECT_EQ(run.status, 128 + signals[i]) << ReadWholeFile(run.File("err"));
    EXPECT_TRUE(EndsWithTheAdapterOff(RegisterLines(FileLines(run.File("device")))));
    ExpectRecord(run, signals[i], std::string(command.name) != "check-ports");
    EXPECT_FALSE(run.AnyLeft());
  }
}

// A crash while a port is being left at rest completes the rest from the signal handler:
// whichever resting write it comes at, the port ends at 0Ch, and no write raises the latch
// clock while the select bits change. With two ports, the first (searched, then let go
// once the adapter answered on the second) is long closed by then: the handler must not
// reach it.
TEST(BatchCrashStop, ACrashWhileThePortIsLeftAtRestCompletesTheRest) {
  if (!HasPortAccess()) GTEST_SKIP() << "needs access to the emulated ports (root or group lp)";
  const std::vector<std::string> controlRegisters = {"out 037A ", "out 027A "};
  const auto isControl = [&](const std::string& line) {
    return line.starts_with(controlRegisters[0]) || line.starts_with(controlRegisters[1]);
  };
  for (const std::string machine : {"", " --sim-ports 2 --sim-adapter 2"}) {
    const auto start = [&](GuardedRun& run) {
      run.Start({"identify"}, "--sim-chip " + run.File("chip.bin") + machine);
    };
    GuardedRun clean;
    start(clean);
    clean.Reap();
    // The process's own control writes: all but the driver's claim writes before them.
    std::vector<std::string> device = RegisterLines(FileLines(clean.File("device")));
    device.erase(device.begin(), std::find_if(device.begin(), device.end(), [](const std::string& line) {
                   return !IsClaimWrite(line);
                 }));
    const long controls = std::count_if(device.begin(), device.end(), isControl);
    ASSERT_GE(controls, 2) << machine;
    // The resting writes: the last two (the select code with the clock low, then 0Ch).
    for (const long fromEnd : {1L, 2L}) {
      GuardedRun run;
      run.crashAt = std::to_string(controls + 1 - fromEnd) + ":" + std::to_string(SIGSEGV);
      start(run);
      run.WaitEnded();
      for (pid_t other : run.Others()) EXPECT_TRUE(GuardedRun::WaitGone(other, std::chrono::seconds(20)));
      run.Reap();
      SCOPED_TRACE("machine" + machine + ", crash at the resting write " + std::to_string(fromEnd) +
                   " from the end");
      EXPECT_EQ(run.status, 128 + SIGSEGV) << ReadWholeFile(run.File("err"));
      std::map<std::string, uint8_t> control;
      for (const std::string& line : FileLines(run.File("device"))) {
        if (!isControl(line)) continue;
        const std::string reg = line.substr(0, 9);
        const uint8_t before = control.count(reg) != 0 ? control[reg] : 0x0C;
        const auto value = static_cast<uint8_t>(std::stoul(line.substr(9), nullptr, 16));
        EXPECT_FALSE(!(before & 0x04) && (value & 0x04) && ((before ^ value) & 0x0B))
            << line << " after " << int(before);
        control[reg] = value;
      }
      for (const auto& [reg, value] : control) EXPECT_EQ(value, 0x0C) << reg;
    }
  }
}

// On --sim the same ending, the signal coming once the trace has reached a drawn size.
TEST(BatchCrashStop, ACrashInALongCommandOnTheSimulatorParksTheAdapter) {
  const std::vector<Command> all = Commands();
  std::random_device seedSource;
  const unsigned seed = seedSource();
  SCOPED_TRACE("random seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::vector<std::unique_ptr<GuardedRun>> runs;
  std::vector<size_t> at;
  std::vector<int> signals;
  std::vector<const Command*> commands;
  std::vector<bool> sent;
  for (const Command& command : all) {
    const std::string name = command.name;
    if (name != "blank" && name != "read" && name != "verify" && name != "program" && name != "auto") continue;
    commands.push_back(&command);
    runs.push_back(std::make_unique<GuardedRun>());
    runs.back()->sim = true;
    Command whole = command;
    // The whole chip: well past the trace's first write-out.
    if (const auto range = std::find(whole.args.begin(), whole.args.end(), "--range"); range != whole.args.end())
      whole.args.erase(range, range + 2);
    // The trace is written out 64 KiB at a time; each of these runs writes several.
    at.push_back(std::uniform_int_distribution<size_t>(70'000, 400'000)(random));
    signals.push_back(CrashSignals[runs.size() % std::size(CrashSignals)]);
    sent.push_back(false);
    StartCommand(*runs.back(), whole);
  }
  for (size_t left = runs.size(); left > 0;) {
    left = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
      if (runs[i]->Ended()) continue;
      ++left;
      if (!sent[i] && runs[i]->TraceSize() >= at[i]) {
        kill(runs[i]->pid, signals[i]);
        sent[i] = true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(std::string(commands[i]->name) + ", signal " + sigabbrev_np(signals[i]) + " after " +
                 std::to_string(at[i]) + " trace bytes");
    EXPECT_TRUE(sent[i]) << "the run ended before the signal was sent";
    EXPECT_EQ(runs[i]->status, 128 + signals[i]) << ReadWholeFile(runs[i]->File("err"));
    EXPECT_TRUE(EndsWithTheAdapterOff(FileLines(runs[i]->File("trace"))));
  }
}

}  // namespace
