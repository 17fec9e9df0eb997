// The guardian of a run on real ports, through the system's libieee1284 over the emulated
// device with one emulated machine for the program and its guardian (Z8PPDEV_STATE): a
// SIGKILL at any moment of a real-time Auto Program leaves the adapter parked in the
// emergency stop's order and a record of where the run stopped; a normal ending leaves no
// guardian behind. The random runs here are a sample; scripts/guardian-kills runs a hundred
// and more, and checks the time from the kill to the guardian's line there.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <thread>

#include "tests/guarded_run.h"
#include "tests/headless_run.h"
#include "tests/real_path_run.h"
#include "tests/trace_latches.h"

namespace {

// AutoProgramKeys (headless_run.h) runs the full screen's Auto Program of a whole Z86E04.
// The Auto Program's trace is about 3.7 MB in both front ends.
constexpr size_t EarliestTrace = 300'000, LatestTrace = 3'300'000;

// An Intel HEX file of 1024 bytes of 5Ah.
std::string ProgrammedHex() {
  std::string text;
  char line[64];
  for (unsigned address = 0; address < 1024; address += 16) {
    unsigned sum = 16 + (address >> 8) + (address & 0xFF);
    std::string bytes;
    for (int i = 0; i < 16; ++i) {
      bytes += "5A";
      sum += 0x5A;
    }
    std::snprintf(line, sizeof line, ":10%04X00%s%02X\n", address, bytes.c_str(), (0x100 - sum % 0x100) % 0x100);
    text += line;
  }
  return text + ":00000001FF\n";
}

enum class Front { Batch, FullScreen };
enum class Target { Program, ProcessGroup };  // SIGKILL to the program, or to its whole group

struct KillRun {
  Front front;
  Target target;
  size_t at;  // the program's trace size at the kill
  GuardedRun run;
  pid_t guardian = 0;
  bool killed = false;
  double millisecondsToRecord = -1;  // from the kill to the guardian's line

  void Start() {
    const std::string sim = "--sim-chip " + run.File("chip.bin");
    if (front == Front::Batch) {
      WriteWholeFile(run.File("chip.hex"), ProgrammedHex());
      run.Start({"auto", run.File("chip.hex"), "--device", "z86e04"}, sim);
    } else {
      WriteWholeFile(run.File("keys"), AutoProgramKeys);
      run.Start({"--keys", run.File("keys"), "--real-time"}, sim);
    }
  }

  // The kill and the wait for the guardian's end; the program collected after it, so that
  // the guardian always finds how it ended.
  void Kill() {
    const std::vector<pid_t> others = run.Others();
    ASSERT_EQ(others.size(), 1u) << "no guardian, or more than one";
    guardian = others.front();
    const auto sent = std::chrono::steady_clock::now();
    kill(target == Target::Program ? run.pid : -run.pid, SIGKILL);
    killed = true;
    const std::string errFile = run.File("err");
    while (ReadWholeFile(errFile).find("z8prog: ") == std::string::npos &&
           std::chrono::steady_clock::now() - sent < std::chrono::seconds(20))
      std::this_thread::sleep_for(std::chrono::microseconds(250));
    millisecondsToRecord =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count();
    ASSERT_TRUE(GuardedRun::WaitGone(guardian, std::chrono::seconds(20))) << "the guardian lives on";
    run.Reap();
  }
};

int FromEnvironment(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

void Check(const KillRun& kill, double boundMs) {
  const GuardedRun& run = kill.run;
  const std::string err = ReadWholeFile(run.File("err"));
  SCOPED_TRACE(std::string(kill.front == Front::Batch ? "batch auto" : "full screen") +
               (kill.target == Target::ProcessGroup ? ", the whole group killed" : "") + ", after " +
               std::to_string(kill.at) + " trace bytes; standard error: " + err);
  EXPECT_EQ(run.status, 128 + SIGKILL);
  // The device's trace: the program's accesses, then the guardian's park.
  EXPECT_TRUE(EndsWithTheAdapterOff(RegisterLines(FileLines(run.File("device")))));
  // One line, as the stop message has it; the address it names is the journal's.
  // 1: the sequence, 2: its address; 3: the batch step between sequences.
  const std::regex line(R"(z8prog: stopped by SIGKILL(?: during ([A-Za-z ()]+?)(?: at ([0-9A-F]{4}))?;)"
                        R"( the programming voltage and supply were switched off; .*|)"
                        R"((?: during the auto command's ([a-z ]+) step; no chip sequence|; no chip operation))"
                        R"( was running; the adapter was parked)\n)");
  std::smatch said;
  ASSERT_TRUE(std::regex_match(err, said, line));
  const std::vector<std::string> journal = FileLines(run.File("journal"));
  ASSERT_FALSE(journal.empty());
  const nlohmann::json record = nlohmann::json::parse(journal.back());
  EXPECT_EQ(record["signal"], "SIGKILL");
  EXPECT_EQ(record["command"], "auto");
  EXPECT_EQ(record["result"], "failed");
  EXPECT_EQ(record["port_file"], "/dev/parport0");
  // Both front ends run a whole Z86E04: the line names the operation's own range and type.
  EXPECT_EQ(record["device"], "z86e04");
  EXPECT_EQ(record["range"], "0000-03FF");
  if (said[2].matched) {
    EXPECT_EQ(record.value("address", ""), said[2].str());
  } else {
    EXPECT_FALSE(record.contains("address"));
  }
  EXPECT_EQ(record["step"] != "", said[1].matched || said[3].matched) << journal.back();
  if (said[3].matched) {
    EXPECT_EQ(record["step"], said[3].str());
  }
  EXPECT_FALSE(run.AnyLeft()) << "a process of the run is left";
  if (boundMs > 0) {
    EXPECT_LT(kill.millisecondsToRecord, boundMs) << "from the kill to the guardian's line";
  }
}

TEST(Guardian, SigkillAtAnyMomentOfAnAutoProgramParksTheAdapterAndSaysWhere) {
  if (!HasPortAccess()) GTEST_SKIP() << "needs access to the emulated ports (root or group lp)";
  const int runs = FromEnvironment("Z8_GUARDIAN_RUNS", 3);
  const int parallel = FromEnvironment("Z8_GUARDIAN_PARALLEL", 3);
  const double boundMs = FromEnvironment("Z8_GUARDIAN_BOUND_MS", 0);
  std::random_device seedSource;
  const unsigned seed = seedSource();
  SCOPED_TRACE("random seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<size_t> moment(EarliestTrace, LatestTrace);
  double longest = 0;
  for (int first = 0; first < runs; first += parallel) {
    std::vector<std::unique_ptr<KillRun>> batch;
    for (int i = first; i < std::min(runs, first + parallel); ++i) {
      const Front front = i % 2 == 0 ? Front::Batch : Front::FullScreen;
      const Target target = i % 3 == 2 ? Target::ProcessGroup : Target::Program;
      batch.push_back(std::unique_ptr<KillRun>(new KillRun{front, target, moment(random), {}}));
      batch.back()->Start();
    }
    for (size_t left = batch.size(); left > 0;) {
      left = 0;
      for (auto& kill : batch) {
        if (kill->killed || kill->run.status >= 0) continue;
        if (kill->run.Ended()) {
          ADD_FAILURE() << "the run ended before the kill: " << ReadWholeFile(kill->run.File("err"));
          continue;
        }
        ++left;
        if (kill->run.TraceSize() >= kill->at) kill->Kill();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (auto& kill : batch) {
      if (!kill->killed) continue;
      Check(*kill, boundMs);
      longest = std::max(longest, kill->millisecondsToRecord);
    }
  }
  std::printf("%d runs; the longest from a kill to the guardian's line: %.1f ms\n", runs, longest);
}

// A run that ends by itself, or that Ctrl-C (SIGINT to its process group) stops, ends its
// guardian with it: nothing of the run is left, and only the program's own line is said. A
// guardian killed first changes nothing for the run.
TEST(Guardian, ANormalEndingLeavesNoGuardianBehind) {
  if (!HasPortAccess()) GTEST_SKIP() << "needs access to the emulated ports (root or group lp)";
  enum Ending { ByItself, CtrlC, GuardianKilled };
  for (const Ending ending : {ByItself, CtrlC, GuardianKilled}) {
    const bool interrupted = ending == CtrlC;
    SCOPED_TRACE(ending == ByItself ? "ended by itself" : interrupted ? "Ctrl-C" : "guardian killed");
    GuardedRun run;
    run.Start({"blank", "--device", "z86e04"}, "");
    // The guardian is there while the program runs.
    while (run.Others().empty() && !run.Ended()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(run.Others().size(), 1u);
    if (ending == GuardianKilled) kill(run.Others().front(), SIGKILL);
    if (interrupted) {
      while (run.TraceSize() == 0 && !run.Ended()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      kill(-run.pid, SIGINT);
    }
    run.Reap();
    EXPECT_FALSE(run.AnyLeft());
    const std::string err = WithoutTimingNotes(ReadWholeFile(run.File("err")));
    EXPECT_EQ(run.status, interrupted ? 128 + SIGINT : 0) << err;
    EXPECT_EQ(err.find("SIGKILL"), std::string::npos) << err;
    if (interrupted) {
      EXPECT_NE(err.find("z8prog: stopped by SIGINT during Blank check at "), std::string::npos) << err;
    }
    EXPECT_TRUE(EndsWithTheAdapterOff(RegisterLines(FileLines(run.File("device")))));
  }
  // The full screen's key script used up at once.
  GuardedRun screen;
  WriteWholeFile(screen.File("keys"), "");
  screen.Start({"--keys", screen.File("keys")}, "");
  screen.Reap();
  EXPECT_EQ(screen.status, 3) << ReadWholeFile(screen.File("err"));
  EXPECT_FALSE(screen.AnyLeft());
}

}  // namespace
