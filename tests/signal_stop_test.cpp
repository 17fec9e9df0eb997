// Signals sent from outside to the real binary during a real-time Auto Program of a
// simulated Z86E04: whatever the signal and whenever it comes, the adapter ends with the
// programming voltage and the supply off, the run with the status it owes, and the chip file
// whole. Many runs go at once, since each spends most of its time in the protocol's waits.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/headless_run.h"
#include "tests/trace_latches.h"

namespace {

// What AutoProgramKeys (headless_run.h) programs: the whole Z86E04 with 5Ah.
constexpr size_t ChipSize = 1024;
constexpr uint8_t Programmed = 0x5A;
// The Auto Program's trace is about 3.7 MB; the stop is sent once the trace has reached a
// size drawn from this span, so it lands anywhere from the blank check to the verify.
constexpr size_t EarliestTrace = 300'000, LatestTrace = 3'300'000;

struct ProgramRun {
  std::string chip = TemporaryPath("chip.bin");
  std::string trace = TemporaryPath("trace");
  std::string keys = TemporaryPath("keys");
  std::string err = TemporaryPath("stderr");
  pid_t pid = -1;
  int status = -1;     // 128 + signal when killed by one
  bool stopped = false;  // seen stopped (SIGTSTP, SIGTTIN, SIGTTOU), then ended by SIGTERM

  explicit ProgramRun(std::string_view script = AutoProgramKeys) {
    WriteWholeFile(chip, std::string(ChipSize, '\xFF'));
    WriteWholeFile(keys, script);
  }
  ~ProgramRun() {
    for (const std::string* path : {&chip, &trace, &keys, &err}) std::filesystem::remove(*path);
    std::filesystem::remove(chip + ".options");
  }
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  void Start(std::vector<std::string> more = {"--trace", "", "--real-time"}) {
    std::vector<std::string> args = {Z8PROG_BINARY, "--sim", "--sim-chip", chip, "--keys", keys};
    for (std::string& arg : more) args.push_back(arg.empty() ? trace : arg);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    pid = fork();
    if (pid == 0) {
      // Its own process group, not orphaned, so that a stop signal still stops it; no core
      // files from the crash signals.
      setpgid(0, 0);
      const struct rlimit noCore = {0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      if (!std::freopen("/dev/null", "rb", stdin) || !std::freopen("/dev/null", "wb", stdout) ||
          !std::freopen(err.c_str(), "wb", stderr))
        _exit(126);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }

  size_t TraceSize() const {
    struct stat info {};
    return stat(trace.c_str(), &info) == 0 ? static_cast<size_t>(info.st_size) : 0;
  }

  // Non-blocking: true once the process has ended (its status taken).
  bool Ended() {
    int waitStatus = 0;
    const pid_t got = waitpid(pid, &waitStatus, WNOHANG | WUNTRACED | WCONTINUED);
    if (got != pid) return false;
    if (WIFSTOPPED(waitStatus)) {
      // The stop request is honoured as soon as the process goes on. Had it stopped inside
      // the sequence, the chip would be left programmed only in part.
      stopped = true;
      kill(pid, SIGTERM);
      kill(pid, SIGCONT);
      return false;
    }
    if (WIFCONTINUED(waitStatus)) return false;
    status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
    return true;
  }
};

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }

// Runs each signal in `signals` against its own program, `parallel` at a time: the signal
// goes once the trace has reached the run's drawn size; `flood` keeps sending it until the
// process has ended. `check` judges each finished run.
template <typename Check>
void SendDuringAutoProgram(const std::vector<int>& signals, int parallel, bool flood,
                           size_t earliest, size_t latest, Check check) {
  std::random_device seedSource;
  const unsigned seed = seedSource();
  SCOPED_TRACE("random seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<size_t> moment(earliest, latest);
  for (size_t first = 0; first < signals.size(); first += static_cast<size_t>(parallel)) {
    const size_t count = std::min(signals.size() - first, static_cast<size_t>(parallel));
    std::vector<std::unique_ptr<ProgramRun>> runs;
    std::vector<size_t> at;
    std::vector<bool> sent(count, false), ended(count, false);
    for (size_t i = 0; i < count; ++i) {
      runs.push_back(std::make_unique<ProgramRun>());
      at.push_back(moment(random));
      runs.back()->Start();
      ASSERT_GT(runs.back()->pid, 0);
    }
    for (size_t left = count; left > 0;) {
      for (size_t i = 0; i < count; ++i) {
        if (ended[i]) continue;
        ProgramRun& run = *runs[i];
        if ((!sent[i] || flood) && run.TraceSize() >= at[i]) {
          kill(run.pid, signals[first + i]);
          sent[i] = true;
        }
        if (run.Ended()) {
          ended[i] = true;
          --left;
        }
      }
      Pause();
    }
    for (size_t i = 0; i < count; ++i) {
      const int signal = signals[first + i];
      const char* name = sigabbrev_np(signal);  // none for the real-time signals
      SCOPED_TRACE("signal " + std::to_string(signal) + " (" + (name ? name : "RT") + ") after " +
                   std::to_string(at[i]) + " trace bytes");
      EXPECT_TRUE(sent[i]) << "the run ended before the signal was sent";
      check(signal, *runs[i]);
    }
  }
}

std::vector<std::string> TraceLines(const ProgramRun& run) {
  return SplitLines(ReadWholeFile(run.trace));
}

// The chip file as a stopped run leaves it: the right size, the programmed bytes a prefix
// of the range, then blank bytes, and an options file of its two lines.
::testing::AssertionResult CoherentChip(const ProgramRun& run) {
  const std::string image = ReadWholeFile(run.chip);
  if (image.size() != ChipSize)
    return ::testing::AssertionFailure() << "chip file of " << image.size() << " bytes";
  size_t programmed = 0;
  while (programmed < image.size() && static_cast<uint8_t>(image[programmed]) == Programmed)
    ++programmed;
  for (size_t i = programmed; i < image.size(); ++i)
    if (static_cast<uint8_t>(image[i]) != 0xFF)
      return ::testing::AssertionFailure() << "byte " << i << " is neither programmed nor blank";
  const std::string options = ReadWholeFile(run.chip + ".options");
  if (!options.empty() && options != "protect=0\nlownoise=0\n" &&
      options != "protect=1\nlownoise=0\n")
    return ::testing::AssertionFailure() << "options file \"" << options << "\"";
  return ::testing::AssertionSuccess();
}

void ExpectStoppedSafely(int signal, const ProgramRun& run) {
  EXPECT_EQ(run.status, 128 + signal) << ReadWholeFile(run.err);
  const std::string trace = ReadWholeFile(run.trace);
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back(), '\n') << "the trace ends in the middle of a line";
  EXPECT_TRUE(EndsWithTheAdapterOff(TraceLines(run)));
  EXPECT_TRUE(CoherentChip(run));
}

std::vector<int> EndingSignals() {
  return {SIGTERM, SIGHUP,    SIGINT,  SIGQUIT, SIGUSR1,   SIGUSR2,       SIGALRM,
          SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT, SIGRTMIN,
          SIGRTMIN + 5, SIGRTMAX};
}

TEST(SignalStop, EveryEndingSignalStopsTheAdapterAndSaysWhere) {
  SendDuringAutoProgram(EndingSignals(), 8, false, EarliestTrace, LatestTrace,
                        [](int signal, const ProgramRun& run) {
                          ExpectStoppedSafely(signal, run);
                          EXPECT_NE(ReadWholeFile(run.err).find("z8prog: stopped by SIG"),
                                    std::string::npos)
                              << ReadWholeFile(run.err);
                        });
}

TEST(SignalStop, ACrashStopsTheAdapterFromTheSignalHandler) {
  SendDuringAutoProgram({SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGXCPU}, 8,
                        false, EarliestTrace, LatestTrace, ExpectStoppedSafely);
}

// A flood of SIGTERM from the moment programming may have begun until the process is gone:
// the stop, the write-back of the chip and the end of the trace all complete every time.
TEST(SignalStop, AFloodOfStopSignalsLosesNothing) {
  SendDuringAutoProgram(std::vector<int>(60, SIGTERM), 10, true, EarliestTrace, 1'500'000,
                        ExpectStoppedSafely);
}

// Stop signals wait for the key wait after the sequence (where a SIGTERM then ends the run);
// SIGPIPE and SIGXFSZ from outside change nothing. The Auto Program runs to its end either way.
TEST(SignalStop, SuspendAndIgnoredSignalsLetTheSequenceEnd) {
  const std::vector<int> signals = {SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGXFSZ};
  SendDuringAutoProgram(signals, 8, false, EarliestTrace, LatestTrace,
                        [](int signal, const ProgramRun& run) {
                          const bool suspends = signal != SIGPIPE && signal != SIGXFSZ;
                          EXPECT_EQ(run.status, suspends ? 128 + SIGTERM : 3) << ReadWholeFile(run.err);
                          EXPECT_EQ(run.stopped, suspends);
                          EXPECT_EQ(ReadWholeFile(run.chip), std::string(ChipSize, Programmed));
                          EXPECT_EQ(ReadWholeFile(run.chip + ".options"),
                                    "protect=1\nlownoise=0\n");
                          EXPECT_TRUE(EndsWithTheAdapterOff(TraceLines(run)));
                        });
}

// The process has `path` open.
bool HasOpen(pid_t pid, const std::string& path) {
  std::error_code error;
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
    if (std::filesystem::read_symlink(entry.path(), error) == path) return true;
  }
  return false;
}

// A 4 GiB file of zero bytes (sparse) takes the Intel HEX reader some seconds to read
// through before it finds it is no HEX file; a stop signal ends the run inside the load.
TEST(SignalStop, ALoadOfAnySizeCanBeStopped) {
  // The Load dialog's name field takes 36 characters: a short folder of its own, so that the
  // name fits whatever the pid and the number of files made before.
  std::string folder = "/tmp/z8load-XXXXXX";
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  const std::string huge = std::filesystem::weakly_canonical(folder + "/huge.hex").string();
  ASSERT_LE(huge.size(), 36u) << huge;
  WriteWholeFile(huge, "");
  std::filesystem::resize_file(huge, 4ull << 30);
  ProgramRun run("<Right><Enter><Enter>" + huge + "<Enter>0<Enter><Snap>");
  run.Start({"--screen", ""});  // into the run's trace file: the last snapshot is the screen at the stop
  bool loading = false;
  while (!loading && !run.Ended()) {
    loading = HasOpen(run.pid, huge);
    if (!loading) Pause();
  }
  ASSERT_TRUE(loading) << "the load never began";
  kill(run.pid, SIGTERM);
  while (!run.Ended()) Pause();
  std::filesystem::remove_all(folder);
  EXPECT_EQ(run.status, 128 + SIGTERM);
  const std::string screen = ReadWholeFile(run.trace);
  EXPECT_NE(screen.find("Loading..."), std::string::npos);
  EXPECT_EQ(screen.find("Invalid file type"), std::string::npos) << "the load ran to its end";
}

}  // namespace
