// The guardian of a run on real ports, through the system's libieee1284 over the emulated
// device with one emulated machine for the program and its guardian (Z8PPDEV_STATE): a
// SIGKILL at any moment of a real-time Auto Program leaves the adapter parked in the
// emergency stop's order, through the run's own port file (no claim write of the kernel's),
// and a record of where the run stopped, or the finished chip's own record; each way a run
// can end against what the guardian does, says and journals; a normal ending leaves no
// guardian behind. The random runs here are a sample; scripts/guardian-kills runs a hundred
// and more, and checks the time from the kill to the guardian's line there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <sstream>
#include <string_view>
#include <thread>

#include "platform/pc/pc_state.h"
#include "platform/pc/program_end.h"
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

// No control write on LPT1 (037Ah), the program's or its guardian's, raises the latch clock
// (bit 2) while the select bits (3, 1, 0) change: that edge could store the data lines in
// whichever latch the adapter decodes first. From the port driver's initial 0Ch on.
::testing::AssertionResult NoClockRiseAcrossASelectChange(const std::vector<std::string>& device) {
  constexpr unsigned ClockBit = 0x04, SelectBits = 0x0B;
  unsigned before = 0x0C;
  for (size_t i = 0; i < device.size(); ++i) {
    unsigned value = 0;
    if (std::sscanf(device[i].c_str(), "out 037A %x", &value) != 1) continue;
    if (!(before & ClockBit) && (value & ClockBit) && ((before ^ value) & SelectBits) != 0)
      return ::testing::AssertionFailure()
             << "device trace line " << i << ": " << device[i] << " after " << std::hex << before;
    before = value;
  }
  return ::testing::AssertionSuccess();
}

// The port accesses of every process but `pid`, from the device trace of a shared machine
// (each process's lines follow a line "pid N").
std::vector<std::string> AccessesOfOthers(const std::vector<std::string>& device, pid_t pid) {
  std::vector<std::string> lines;
  bool theirs = false;
  for (const std::string& line : device) {
    if (line.starts_with("pid ")) {
      theirs = line != "pid " + std::to_string(pid);
    } else if (theirs && (line.starts_with("out ") || line.starts_with("in "))) {
      lines.push_back(line);
    }
  }
  return lines;
}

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
  const std::vector<std::string> device = FileLines(run.File("device"));
  EXPECT_TRUE(EndsWithTheAdapterOff(RegisterLines(device)));
  EXPECT_TRUE(NoClockRiseAcrossASelectChange(device));
  // One line, as the stop message has it; the address it names is the journal's.
  // 1: the sequence, 2: its address; 3: the batch step between sequences; 4: the result of
  // a chip operation that was over, with 5 what became of its journal line.
  const std::regex line(R"(z8prog: stopped by SIGKILL(?: during ([A-Za-z ()]+?)(?: at ([0-9A-F]{4}))?;)"
                        R"( the programming voltage and supply were switched off; .*|)"
                        R"((?: during the auto command's ([a-z ]+) step; no chip sequence|; no chip operation))"
                        R"( was running; the adapter was parked|)"
                        R"( once the auto command's chip operation was over \((ok|failed)\); the adapter was parked\n)"
                        R"(z8prog: the chip's journal line (was written by the guardian|had been written))\n)");
  std::smatch said;
  ASSERT_TRUE(std::regex_match(err, said, line));
  const std::vector<std::string> journal = FileLines(run.File("journal"));
  ASSERT_FALSE(journal.empty());
  const nlohmann::json record = nlohmann::json::parse(journal.back());
  EXPECT_EQ(std::count_if(journal.begin(), journal.end(),
                          [](const std::string& line) { return nlohmann::json::parse(line)["command"] == "auto"; }),
            1)
      << "one line for the chip";
  EXPECT_EQ(record["command"], "auto");
  EXPECT_EQ(record["port_file"], "/dev/parport0");
  if (said[4].matched) {
    // The chip's own record, whoever wrote it: the signal is named only by the guardian.
    EXPECT_EQ(record["result"], said[4].str());
    EXPECT_EQ(record.contains("signal"), said[5].str() == "was written by the guardian") << journal.back();
    EXPECT_TRUE(record.contains("sha256")) << journal.back();
  } else {
    EXPECT_EQ(record["signal"], "SIGKILL");
    EXPECT_EQ(record["result"], "failed");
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

// Each way a run can end, against what the guardian does (drives the port or not), says and
// journals. A quarter of a Z86E04 is programmed in real time; every signal comes inside the
// program sequence (once the trace has grown past its first part).
TEST(Guardian, EachEndingAgainstWhatTheGuardianDoesSaysAndJournals) {
  if (!HasPortAccess()) GTEST_SKIP() << "needs access to the emulated ports (root or group lp)";
  // The crash signals come at a chosen control write (libz8crashat.so), outside the emulated
  // device's own code, as the kernel's are outside a system call. CrashEarly: in the
  // adapter's start-up, before the crash stop is set up; Crash: inside the program sequence.
  constexpr int ByItself = 0, GuardianKilled = -1, CrashEarly = -2, Crash = -3;
  struct Row {
    int ending;            // the signal sent to the program, or one of the two above
    int status;            // the program's
    bool guardianDrives;   // the guardian writes to the port
    const char* said;      // on standard error ("" for nothing of a stop)
    const char* journalSignal;  // the journal line's signal ("" for none)
    int parkedByGuardian;  // the journal line's parked_by_guardian: 1, 0, or -1 for none
  };
  const Row rows[] = {
      {ByItself, 0, false, "", "", -1},
      {GuardianKilled, 0, false, "", "", -1},
      {SIGTERM, 128 + SIGTERM, false, "z8prog: stopped by SIGTERM during Program at ", "SIGTERM", -1},
      {SIGINT, 128 + SIGINT, false, "z8prog: stopped by SIGINT during Program at ", "SIGINT", -1},
      {SIGHUP, 128 + SIGHUP, false, "z8prog: stopped by SIGHUP during Program at ", "SIGHUP", -1},
      {SIGQUIT, 128 + SIGQUIT, false, "z8prog: stopped by SIGQUIT during Program at ", "SIGQUIT", -1},
      {SIGUSR1, 128 + SIGUSR1, false, "z8prog: stopped by SIGUSR1 during Program at ", "SIGUSR1", -1},
      {SIGRTMIN + 2, 128 + SIGRTMIN + 2, false, "z8prog: stopped by SIGRTMIN+2 during Program at ",
       "SIGRTMIN+2", -1},
      // The crash stop parked from the signal handler: the guardian only says where.
      {Crash, 128 + SIGSEGV, false, "z8prog: stopped by SIGSEGV during Program at ", "SIGSEGV", 0},
      // No crash stop ran: the guardian parks.
      {CrashEarly, 128 + SIGSEGV, true, "z8prog: stopped by SIGSEGV", "SIGSEGV", 1},
      {SIGKILL, 128 + SIGKILL, true, "z8prog: stopped by SIGKILL during Program at ", "SIGKILL", 1},
      // Held stopped: parked by the guardian meanwhile, the run, continued, fails the chip.
      {SIGSTOP, 1, true, "z8prog: held stopped (SIGSTOP, a debugger or a paused container) during Program at ",
       "", -1},
  };
  // 0000-00FF of 5Ah: the serial number goes past them.
  std::string hex;
  {
    std::istringstream whole(ProgrammedHex());
    std::string line;
    for (int i = 0; i < 16 && std::getline(whole, line); ++i) hex += line + "\n";
    hex += ":00000001FF\n";
  }
  struct Running {
    std::unique_ptr<GuardedRun> run = std::make_unique<GuardedRun>();
    pid_t guardian = 0;
    bool acted = false;  // the ending brought about
  };
  std::vector<Running> runs(std::size(rows));
  for (size_t i = 0; i < runs.size(); ++i) {
    GuardedRun& run = *runs[i].run;
    if (rows[i].ending == CrashEarly) run.crashAt = "3:" + std::to_string(SIGSEGV);
    if (rows[i].ending == Crash) run.crashAt = "5000:" + std::to_string(SIGSEGV);
    WriteWholeFile(run.File("chip.hex"), hex);
    WriteWholeFile(run.File("serial"), "7\n");  // at 0100, past the file's data
    run.Start({"program", run.File("chip.hex"), "--device", "z86e04", "--range", "0-101", "--serial",
               "100:2:" + run.File("serial")},
              "--sim-chip " + run.File("chip.bin"));
  }
  // Each ending brought about as its moment comes, all runs at once.
  for (bool waiting = true; waiting;) {
    waiting = false;
    for (size_t i = 0; i < runs.size(); ++i) {
      Running& running = runs[i];
      GuardedRun& run = *running.run;
      if (running.acted || run.status >= 0) continue;
      if (rows[i].ending == CrashEarly || rows[i].ending == Crash) {
        running.acted = true;  // it ends by itself, perhaps before its guardian is seen
        continue;
      }
      if (running.guardian == 0) {
        const std::vector<pid_t> others = run.Others();
        if (others.size() == 1) running.guardian = others.front();
      }
      const int ending = rows[i].ending;
      if (running.guardian == 0 || ending == ByItself) {
        running.acted = running.guardian != 0;
        waiting = waiting || !running.acted;
        if (!running.acted && run.Ended())
          ADD_FAILURE() << "row " << i << " ended without a guardian: " << ReadWholeFile(run.File("err"));
        continue;
      }
      if (ending == GuardianKilled) {
        kill(running.guardian, SIGKILL);
        running.acted = true;
        continue;
      }
      if (run.Ended()) {
        ADD_FAILURE() << "row " << i << " ended before its signal: " << ReadWholeFile(run.File("err"));
        continue;
      }
      waiting = true;
      if (run.TraceSize() < 150'000) continue;
      running.acted = true;
      if (ending != SIGSTOP) {
        kill(run.pid, ending);
        continue;
      }
      // Stopped between two accesses, as the kernel stops a process only outside its system
      // calls: the emulated machine's lock taken first, let go once the program is stopped.
      const int machine = open(run.File("machine").c_str(), O_RDWR | O_CLOEXEC);
      ASSERT_GE(machine, 0);
      ASSERT_EQ(flock(machine, LOCK_EX), 0);
      kill(run.pid, SIGSTOP);
      siginfo_t info{};
      ASSERT_EQ(waitid(P_PID, static_cast<id_t>(run.pid), &info, WSTOPPED | WNOWAIT), 0);
      const auto stoppedAt = std::chrono::steady_clock::now();
      close(machine);
      // Parked while the program cannot run: the guardian's line, and the adapter off.
      const auto limit = stoppedAt + std::chrono::seconds(20);
      while (ReadWholeFile(run.File("err")).find("held stopped") == std::string::npos &&
             std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::microseconds(250));
      const double parkedMs =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stoppedAt).count();
      std::printf("held stopped: the guardian's line %.1f ms after the stop\n", parkedMs);
      if (const double boundMs = FromEnvironment("Z8_GUARDIAN_BOUND_MS", 0); boundMs > 0) {
        EXPECT_LT(parkedMs, boundMs) << "from the stop to the guardian's line";
      }
      EXPECT_TRUE(EndsWithTheAdapterOff(RegisterLines(FileLines(run.File("device")))));
      kill(run.pid, SIGCONT);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    GuardedRun& run = *runs[i].run;
    const pid_t guardian = runs[i].guardian;
    SCOPED_TRACE(row.ending == ByItself         ? "ended by itself"
                 : row.ending == GuardianKilled ? "guardian killed first"
                 : row.ending == CrashEarly     ? "crashed before the crash stop was set up"
                 : row.ending == Crash          ? "crashed in the program sequence"
                                                : "ended by signal " + std::to_string(row.ending));
    if (!runs[i].acted) continue;
    if (row.ending == CrashEarly || row.ending == Crash) {
      run.Reap();
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (run.AnyLeft() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The program collected only once the guardian is gone, so that it always finds the end.
    if (row.ending > 0 && row.ending != SIGSTOP) {
      run.WaitEnded();
      EXPECT_TRUE(GuardedRun::WaitGone(guardian, std::chrono::seconds(20)));
    }
    run.Reap();
    if (guardian != 0) {
      EXPECT_TRUE(GuardedRun::WaitGone(guardian, std::chrono::seconds(20)));
    }
    const std::string err = WithoutTimingNotes(ReadWholeFile(run.File("err")));
    EXPECT_EQ(run.status, row.status) << err;
    const std::vector<std::string> device = FileLines(run.File("device"));
    EXPECT_EQ(!AccessesOfOthers(device, run.pid).empty(), row.guardianDrives);
    EXPECT_TRUE(EndsWithTheAdapterOff(RegisterLines(device)));
    EXPECT_TRUE(NoClockRiseAcrossASelectChange(device));
    if (*row.said == '\0') {
      EXPECT_EQ(err, "") << "nothing but the result is said";
    } else {
      EXPECT_EQ(err.find(row.said), 0u) << err;
    }
    // Inside the program sequence the line ends with what became of the byte: the words
    // about the adapter belong to an ending between sequences.
    if (std::string_view(row.said).ends_with(" during Program at ")) {
      EXPECT_TRUE(err.substr(0, err.find('\n')).ends_with(" perhaps in part")) << err;
    }
    if (row.ending == SIGSTOP) {
      const std::string out = ReadWholeFile(run.File("out"));
      EXPECT_TRUE(out.starts_with("program: failed at programming, address ")) << out;
      EXPECT_NE(out.find(", held stopped while its guardian parked the adapter"), std::string::npos) << out;
    }
    const std::vector<std::string> journal = FileLines(run.File("journal"));
    ASSERT_EQ(journal.size(), 1u) << err;
    const nlohmann::json record = nlohmann::json::parse(journal.front());
    EXPECT_EQ(record["result"], row.status == 0 ? "ok" : "failed") << journal.front();
    // The chip's number, counted past once the adapter answered: used by a good chip, void
    // by any other, and never lost.
    if (row.ending == CrashEarly) {
      EXPECT_FALSE(record.contains("serial") || record.contains("serial_offered")) << journal.front();
    } else {
      EXPECT_EQ(record.value(row.status == 0 ? "serial" : "serial_offered", -1), 7) << journal.front();
    }
    EXPECT_EQ(record.value("signal", ""), row.journalSignal) << journal.front();
    if (row.parkedByGuardian < 0) {
      EXPECT_FALSE(record.contains("parked_by_guardian")) << journal.front();
    } else {
      EXPECT_EQ(record.value("parked_by_guardian", false), row.parkedByGuardian == 1) << journal.front();
    }
    EXPECT_FALSE(run.AnyLeft());
  }
}

// Whether the run has said that its record waits for the journal's lock (its wait for a
// lock held by another polls, so it is seen in what it says, not in a blocked system call).
bool SaysItsRecordWaits(const GuardedRun& run) {
  return ReadWholeFile(run.File("err")).find("the record waits") != std::string::npos;
}

// A chip whose operation is over keeps its journal line and serial number when the run is
// killed while it waits for the journal's lock (another station holds it): the guardian
// writes the chip's own record with the signal.
TEST(Guardian, AFinishedChipKilledBeforeItsJournalLineKeepsItsRecord) {
  if (!HasPortAccess()) GTEST_SKIP() << "needs access to the emulated ports (root or group lp)";
  GuardedRun run;
  WriteWholeFile(run.File("chip.hex"), ":10000000000102030405060708090A0B0C0D0E0F78\n:00000001FF\n");
  WriteWholeFile(run.File("serial"), "41\n");
  WriteWholeFile(run.File("journal"), "");
  const int station = open(run.File("journal").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(station, 0);
  ASSERT_EQ(flock(station, LOCK_EX), 0);  // another station writing its line
  run.Start({"program", run.File("chip.hex"), "--device", "z86e04", "--range", "0-3F", "--serial",
             "20:2:" + run.File("serial")},
            "--sim-chip " + run.File("chip.bin"));
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!SaysItsRecordWaits(run) && !run.Ended() &&
         std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_FALSE(run.Ended()) << ReadWholeFile(run.File("err"));
  ASSERT_EQ(run.Others().size(), 1u);
  const pid_t guardian = run.Others().front();
  kill(run.pid, SIGKILL);
  run.WaitEnded();
  close(station);  // the station's line written: the lock goes
  EXPECT_TRUE(GuardedRun::WaitGone(guardian, std::chrono::seconds(20)));
  run.Reap();
  EXPECT_EQ(run.status, 128 + SIGKILL);
  const std::string err = ReadWholeFile(run.File("err"));
  EXPECT_NE(err.find("z8prog: stopped by SIGKILL once the program command's chip operation was over (ok)"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("z8prog: the chip's journal line was written by the guardian\n"), std::string::npos) << err;
  const std::vector<std::string> journal = FileLines(run.File("journal"));
  ASSERT_EQ(journal.size(), 1u) << err;
  const nlohmann::json record = nlohmann::json::parse(journal.front());
  EXPECT_EQ(record["result"], "ok");
  EXPECT_EQ(record["serial"], 41);
  EXPECT_EQ(record["signal"], "SIGKILL");
  EXPECT_EQ(record["command"], "program");
  EXPECT_EQ(record["sha256"].get<std::string>().size(), 64u);
  EXPECT_TRUE(record.contains("time") && record.contains("host"));
  EXPECT_EQ(ReadWholeFile(run.File("serial")), "42\n");
}

// A run started at once after a kill, retrying while it is refused (status 5), as a script
// does, never has the guardian write to the port after it: the guardian holds the killed
// run's own port file, so no other run can claim the port until the guardian has parked
// and let go. Each kill comes at a random moment of a real-time Auto Program.
TEST(Guardian, AnImmediateNextRunNeverFindsTheGuardianAfterIt) {
  if (!HasPortAccess()) GTEST_SKIP() << "needs access to the emulated ports (root or group lp)";
  const int runs = FromEnvironment("Z8_GUARDIAN_RACES", 2);
  std::random_device seedSource;
  const unsigned seed = seedSource();
  SCOPED_TRACE("random seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<size_t> moment(EarliestTrace, LatestTrace);
  for (int i = 0; i < runs; ++i) {
    GuardedRun killed;
    const std::string sim = "--sim-chip " + killed.File("chip.bin");
    WriteWholeFile(killed.File("chip.hex"), ProgrammedHex());
    killed.Start({"auto", killed.File("chip.hex"), "--device", "z86e04"}, sim);
    const size_t at = moment(random);
    while (killed.TraceSize() < at && !killed.Ended())
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    ASSERT_FALSE(killed.Ended()) << ReadWholeFile(killed.File("err"));
    ASSERT_EQ(killed.Others().size(), 1u);
    const pid_t guardian = killed.Others().front();
    kill(killed.pid, SIGKILL);
    killed.WaitEnded();
    // The next run, at once, and again while refused.
    std::vector<pid_t> next;
    int status = 5;
    for (int tries = 0; status == 5 && tries < 2000; ++tries) {
      GuardedRun again;
      again.machineOf = killed.folder;
      again.Start({"identify"}, sim);
      next.push_back(again.pid);
      again.Reap();
      status = again.status;
      if (status != 5) {
        EXPECT_EQ(status, 0) << ReadWholeFile(again.File("err"));
      }
    }
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(GuardedRun::WaitGone(guardian, std::chrono::seconds(20)));
    killed.Reap();
    // In the machine's trace, no access of the guardian's after the first of a next run's.
    const std::vector<std::string> device = FileLines(killed.File("device"));
    bool nextSeen = false;
    pid_t current = 0;
    for (size_t line = 0; line < device.size(); ++line) {
      if (device[line].starts_with("pid ")) {
        current = static_cast<pid_t>(std::stol(device[line].substr(4)));
        nextSeen = nextSeen || std::find(next.begin(), next.end(), current) != next.end();
        continue;
      }
      EXPECT_FALSE(nextSeen && current == guardian) << "the guardian wrote after a later run, line " << line;
    }
    EXPECT_TRUE(NoClockRiseAcrossASelectChange(device));
  }
}

// A run held stopped inside a program pulse (the programming voltage on, the program line
// low) has its adapter parked by the guardian while it is stopped; continued, it ends the
// chip as failed, naming the address and the pulse's length. The stop comes at the first
// control write after the first pulse began, counted in a run of the same command before.
TEST(Guardian, AStopInsideAPulseIsParkedAndTheChipFails) {
  if (!HasPortAccess()) GTEST_SKIP() << "needs access to the emulated ports (root or group lp)";
  const std::string hex = ":10000000000102030405060708090A0B0C0D0E0F78\n:00000001FF\n";
  const std::vector<std::string> command = {"program", "", "--device", "z86e04", "--range", "0-F"};
  size_t inPulse = 0;
  {
    GuardedRun first;
    WriteWholeFile(first.File("chip.hex"), hex);
    std::vector<std::string> args = command;
    args[1] = first.File("chip.hex");
    first.Start(args, "--sim-chip " + first.File("chip.bin"));
    first.Reap();
    ASSERT_EQ(first.status, 0) << ReadWholeFile(first.File("err"));
    const std::vector<std::string> trace = FileLines(first.File("trace"));
    for (const LatchStore& store : LatchStoresFrom(trace)) {
      if (store.latch != 1 || (store.value & 0x04) != 0) continue;  // the program line low
      inPulse = 1 + static_cast<size_t>(std::count_if(trace.begin(), trace.begin() + static_cast<long>(store.line) + 1,
                                                      [](const std::string& line) { return line.starts_with("out 037A "); }));
      break;
    }
    ASSERT_GT(inPulse, 0u) << "no program pulse in the trace";
  }
  GuardedRun run;
  WriteWholeFile(run.File("chip.hex"), hex);
  std::vector<std::string> args = command;
  args[1] = run.File("chip.hex");
  run.crashAt = std::to_string(inPulse) + ":" + std::to_string(SIGSTOP);
  run.standardPulseBound = true;  // the held pulse is counted long
  run.Start(args, "--sim-chip " + run.File("chip.bin"));
  siginfo_t info{};
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(run.pid), &info, WSTOPPED | WEXITED | WNOWAIT), 0);
  ASSERT_EQ(info.si_code, CLD_STOPPED) << ReadWholeFile(run.File("err"));
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (ReadWholeFile(run.File("err")).find("held stopped") == std::string::npos &&
         std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::microseconds(250));
  // Parked while stopped.
  EXPECT_TRUE(EndsWithTheAdapterOff(RegisterLines(FileLines(run.File("device")))));
  kill(run.pid, SIGCONT);
  run.Reap();
  const std::string err = WithoutTimingNotes(ReadWholeFile(run.File("err")));
  EXPECT_EQ(run.status, 1) << err;
  EXPECT_EQ(err.find("z8prog: held stopped (SIGSTOP, a debugger or a paused container) during Program at 0000; "
                     "the programming voltage and supply were switched off by its guardian"),
            0u)
      << err;
  const std::string out = ReadWholeFile(run.File("out"));
  EXPECT_TRUE(out.starts_with("program: failed at programming, address 0000, held stopped while its guardian "
                              "parked the adapter, a program pulse lasted "))
      << out;
  const std::vector<std::string> journal = FileLines(run.File("journal"));
  ASSERT_EQ(journal.size(), 1u) << err;
  const nlohmann::json record = nlohmann::json::parse(journal.front());
  EXPECT_EQ(record["result"], "failed");
  EXPECT_EQ(record["address"], "0000");
  EXPECT_EQ(record["long_pulses"], 1);
  EXPECT_GT(record["longest_pulse_us"].get<int64_t>(), 1500);
  const std::vector<std::string> device = FileLines(run.File("device"));
  EXPECT_TRUE(EndsWithTheAdapterOff(RegisterLines(device)));
  EXPECT_TRUE(NoClockRiseAcrossASelectChange(device));
}

// Once the run's result is written, a stop signal that comes before the process has ended
// no longer ends it: in the program's process (HoldSignalsToTheEnd) the run's end leaves the
// stop signals held, and the status is the result's. Without it (a procedure run on its own,
// as tests do) the signals are given back as they were.
TEST(ProgramEnd, AStopSignalAfterTheResultKeepsItsStatus) {
  for (const bool held : {true, false}) {
    SCOPED_TRACE(held ? "the program's process" : "signals given back");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (held) HoldSignalsToTheEnd();
      InstallStopSignals();
      RestoreStopSignals();  // the run's end
      raise(SIGTERM);
      _exit(7);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (held) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    }
  }
}

}  // namespace
