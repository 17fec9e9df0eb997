// z8bench: runs the chip sequences over a whole simulated Z86E08 with real waits and shows
// how close each comes to the time its waits alone require, what processor time it takes,
// and how wide the program pulses are on the real clock: once with ordinary scheduling and
// once with real-time scheduling, each time also as one whole-chip Auto Program.
//
//   z8bench [--terminal] [--load [N]] | --real-path | --line [CHIPS]
//
// --terminal waits through the terminal backend (which draws the screen as the progress
// cells come) instead of the headless one; it needs an 80 x 25 terminal. --real-path
// measures the real-port path beside the simulator (bench/real_path.h); --line a production
// line of 1 to 3 processes at once, CHIPS chips each (bench/production_line.h).
// --load runs N busy threads beside the sequences (without N: one per processor), so that
// a figure on a busy machine can be reproduced.
// Each line: wall time, the waits the sequence must make (the physical limit), their ratio,
// the processor time of the sequence's thread and its share of the wall time, how long that
// thread waited for a processor while ready to run ("queued"), and its page faults.
// Exit status 0 when every sequence gave the right result without a simulator fault (the
// aims are reported, not enforced), 1 otherwise, 2 for a bad command line.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adapter/identification.h"
#include "adapter/latches.h"
#include "adapter/lines.h"
#include "adapter/pulse_telemetry.h"
#include "adapter/sequences.h"
#include "bench/bench_program.h"
#include "bench/busy_load.h"
#include "bench/measuring_backend.h"
#include "bench/production_line.h"
#include "bench/real_path.h"
#include "buffer/data_buffer.h"
#include "device/screen_progress.h"
#include "platform/headless/headless_backend.h"
#include "platform/system/real_time.h"
#include "platform/terminal/terminal_backend.h"
#include "sim/simulated_adapter.h"
#include "sim/simulated_chip.h"
#include "sim/simulated_pc.h"

namespace {

using WallClock = std::chrono::steady_clock;

// The waits a whole 2048-byte chip needs by the sequences' own timing, in milliseconds: the
// physical limit. Every address costs its 2 ms clock; programming a byte that takes at its
// first pulse adds that pulse and the extra one, 1 ms each; the protect option 221 ms.
constexpr int ChipBytes = 2048;
constexpr int ClockMs = 2, PulseMs = 1;
constexpr int ReadPassMs = ChipBytes * ClockMs;
constexpr int ProgramPassMs = ChipBytes * (2 * PulseMs + ClockMs);
constexpr int ProtectMs = 1 + 200 + 20;
constexpr int AutoProgramMs = ReadPassMs + ProgramPassMs + ReadPassMs + ProtectMs;

// The aims, on a quiet machine and under load alike.
constexpr double MaxRatio = 1.01;
constexpr double MaxCpuShare = 0.10;
constexpr int64_t MinPulseUs = 1000, MaxP99PulseUs = 1050, MaxPulseUs = 1500;

struct Options {
  bool terminal = false;
  unsigned load = 0;  // busy threads beside the sequences
};

struct Measurement {
  double wallSeconds;
  double waitSeconds;   // the waits the sequence is required to make
  int64_t askedMs;      // the waits it asked for; anything else is a wrong result
  double cpuSeconds;    // of the thread that runs the sequence
  double queuedSeconds; // that thread waited for a processor (negative: not known)
  long pageFaults;      // taken by that thread meanwhile
  std::vector<int64_t> pulses;  // program-pulse widths as the simulator saw them, microseconds
  PulseTelemetry telemetry;     // the same pulses as the program measured them
};

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// How long the thread that runs the sequences has waited for a processor while it was ready
// to run, in seconds; negative where the system does not tell.
double ThreadQueuedSeconds() {
  std::ifstream stats("/proc/thread-self/schedstat");
  long long running = 0, queued = -1;
  if (!(stats >> running >> queued)) return -1;
  return static_cast<double>(queued) / 1e9;
}

// Page faults the thread that runs the sequences has taken so far (minor and major).
long ThreadPageFaults() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

template <typename Run>
Measurement Measure(MeasuringBackend& backend, SimulatedAdapter& sim, int requiredMs, Run run) {
  sim.ClearPulseRecords();
  backend.ResetWaitSum();
  ResetPulseTelemetry(programAdapter);
  const long faults0 = ThreadPageFaults();
  const double queued0 = ThreadQueuedSeconds();
  const double cpu0 = ThreadCpuSeconds();
  const auto wall0 = WallClock::now();
  run();
  const auto wall1 = WallClock::now();
  const double cpu1 = ThreadCpuSeconds();
  const double queued1 = ThreadQueuedSeconds();
  const long faults1 = ThreadPageFaults();
  // No key wait comes in the benchmark: the sequence's scheduling ends here.
  EndChipSequence();
  Measurement m{std::chrono::duration<double>(wall1 - wall0).count(), requiredMs / 1000.0,
                std::chrono::duration_cast<std::chrono::milliseconds>(backend.WaitSum()).count(),
                cpu1 - cpu0, queued0 < 0 || queued1 < 0 ? -1 : queued1 - queued0,
                faults1 - faults0, {}, programAdapter.pulseTelemetry};
  for (const PulseRecord& p : sim.ProgramPulses()) m.pulses.push_back(p.width.count());
  std::sort(m.pulses.begin(), m.pulses.end());
  return m;
}

// The report is kept until the end: the terminal backend owns the screen while it runs.
std::string report;
void Print(const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  report += line;
}

// Value at fraction q of the sorted widths (nearest rank).
int64_t Rank(const std::vector<int64_t>& sorted, double q) {
  const auto rank = static_cast<size_t>(q * sorted.size() + 0.999999);
  return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

bool Report(const char* name, const Measurement& m) {
  const double ratio = m.wallSeconds / m.waitSeconds;
  const double cpuShare = m.cpuSeconds / m.wallSeconds;
  Print("%-12s %8.3f s %8.3f s %7.4f %7.3f s %6.1f %% %7.3f s %5ld", name, m.wallSeconds,
        m.waitSeconds, ratio, m.cpuSeconds, 100 * cpuShare, m.queuedSeconds, m.pageFaults);
  bool met = ratio <= MaxRatio && cpuShare <= MaxCpuShare;
  if (m.pulses.empty()) {
    Print("   %s\n", met ? "ok" : "MISSED");
    return met;
  }
  const int64_t min = m.pulses.front(), median = Rank(m.pulses, 0.5),
                p99 = Rank(m.pulses, 0.99), max = m.pulses.back();
  met = met && min >= MinPulseUs && p99 <= MaxP99PulseUs && max <= MaxPulseUs;
  Print("   %s\n%-12s pulses: %zu, min %.3f ms, median %.3f ms, p99 %.3f ms, max %.3f ms\n",
        met ? "ok" : "MISSED", "", m.pulses.size(), min / 1000.0, median / 1000.0,
        p99 / 1000.0, max / 1000.0);
  Print("%-12s telemetry: %s\n", "",
        PulseTelemetryText(m.telemetry, programAdapter.longPulseBound).c_str());
  return met;
}

std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--terminal") {
      options.terminal = true;
    } else if (arg == "--load") {
      options.load = ProcessorCount();
      if (i + 1 < argc) {
        char* end = nullptr;
        const long n = std::strtol(argv[i + 1], &end, 10);
        if (end != argv[i + 1] && *end == '\0') {
          if (n < 0 || n > 1024) return std::nullopt;
          options.load = static_cast<unsigned>(n);
          ++i;
        }
      }
    } else {
      return std::nullopt;
    }
  }
  return options;
}

struct Bench {
  MeasuringBackend* backend;
  SimulatedAdapter* sim;
  std::array<uint8_t, DataBufferSize> image;
  bool right = true;
};

void BlankChip(SimulatedAdapter& sim) {
  sim.Chip() = MakeChip(std::vector<uint8_t>(Z86E08Size, BlankByte), false, false);
}

// The whole 2048-byte chip against the whole buffer.
constexpr ChipRange WholeChip{0, 2047, 0, 2047};

// One pass over the chip: each sequence alone, then Auto Program on a blank chip again.
// True when every aim was met.
bool RunPass(Bench& bench) {
  Print("%-12s %10s %10s %7s %9s %8s %9s %5s   %s\n", "sequence", "wall", "waits", "ratio",
        "cpu", "cpu/wall", "queued", "pgflt", "aims");
  bool met = true;
  const auto run = [&](const char* name, int requiredMs, auto sequence) {
    const Measurement m = Measure(*bench.backend, *bench.sim, requiredMs, sequence);
    met &= Report(name, m);
    if (m.askedMs != requiredMs) {
      Print("%-12s asked for %lld ms of waits, not %d ms\n", "", static_cast<long long>(m.askedMs),
            requiredMs);
      bench.right = false;
    }
  };
  BlankChip(*bench.sim);
  buffer.DataBuffer = bench.image;
  Adapter& adapter = programAdapter;
  ScreenSink cells;
  SequenceResult blank, programmed, verified;
  run("BlankScan", ReadPassMs, [&] { blank = BlankScan(adapter, 2047, cells); });
  bench.right &= blank.ok;
  run("ProgramRange", ProgramPassMs,
      [&] { programmed = ProgramRange(adapter, WholeChip, buffer.DataBuffer, cells); });
  bench.right &= programmed.ok;
  run("VerifyRange", ReadPassMs,
      [&] { verified = VerifyRange(adapter, WholeChip, buffer.DataBuffer, cells); });
  bench.right &= verified.ok;
  buffer.DataBuffer.fill(0);
  run("ReadRange", ReadPassMs,
      [&] { ReadRange(adapter, WholeChip, buffer.DataBuffer, cells); });
  bench.right &= buffer.DataBuffer == bench.image;

  // Auto Program's four sequences, one after the other as the dialog runs them.
  BlankChip(*bench.sim);
  buffer.DataBuffer = bench.image;
  run("AutoProgram", AutoProgramMs, [&] {
    blank = BlankScan(adapter, 2047, cells);
    programmed = ProgramRange(adapter, WholeChip, buffer.DataBuffer, cells);
    verified = VerifyRange(adapter, WholeChip, buffer.DataBuffer, cells);
    ProgramProtect(adapter);
  });
  bench.right &= blank.ok && programmed.ok && verified.ok && bench.sim->Chip().protect;
  Print("aims: wall/waits <= %.2f, cpu/wall <= %.0f %%, pulses >= %.3f ms, p99 <= %.3f ms,"
        " max <= %.3f ms -> %s\n",
        MaxRatio, 100 * MaxCpuShare, MinPulseUs / 1000.0, MaxP99PulseUs / 1000.0,
        MaxPulseUs / 1000.0, met ? "all met" : "not all met");
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--real-path") return RunRealPathBench(argv[0]);
  if (argc >= 2 && std::string(argv[1]) == "--line") {
    const long chips = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 2;
    if (argc <= 3 && chips >= 1 && chips <= 100) return RunLineBench(argv[0], static_cast<int>(chips));
  }
  const std::optional<Options> options = ParseOptions(argc, argv);
  if (!options) {
    std::fprintf(stderr, "usage: z8bench [--terminal] [--load [N]] | --real-path | --line [CHIPS]\n");
    return 2;
  }
  std::unique_ptr<Backend> waits = MakeHeadlessBackend({}, true);
  if (options->terminal) {
    std::string error;
    waits = OpenTerminalBackend(error);
    if (!waits) {
      std::fprintf(stderr, "z8bench: %s\n", error.c_str());
      return 1;
    }
  }
  ResetProgramState();
  SimulatedPc pc;
  std::string error;
  if (!BuildSimulatedPc(SimOptions{}, pc, error)) {
    std::fprintf(stderr, "z8bench: %s\n", error.c_str());
    return 1;
  }
  std::shared_ptr<SimulatedAdapter> sim = pc.adapter;
  auto owned = std::make_unique<MeasuringBackend>(std::move(waits));
  MeasuringBackend& backend = *owned;
  PcSetup setup;
  setup.backend = std::move(owned);
  setup.ports = std::move(pc.ports);
  setup.portBase = pc.portBase;
  InstallPc(std::move(setup));

  SelectPort(programAdapter, pc.portBase[0]);
  AdapterStartup(programAdapter);
  if (!ReadAdapterId(programAdapter)) {
    InstallPc(PcSetup{});
    std::fprintf(stderr, "z8bench: the simulated adapter did not identify itself\n");
    return 1;
  }
  Bench bench{&backend, sim.get(), {}};
  for (int i = 0; i < DataBufferSize; ++i) bench.image[i] = static_cast<uint8_t>(i * 37 + 11);

  Print("Whole Z86E08 (2048 bytes), simulated adapter, real waits, %s backend, ",
        options->terminal ? "terminal" : "headless");
  if (options->load == 0)
    Print("no load.\n");
  else
    Print("%u busy thread%s beside it (%u processors).\n", options->load,
          options->load == 1 ? "" : "s", ProcessorCount());
  bool metOrdinary = false, metRealTime = false;
  {
    const BusyLoad load(options->load);
    Print("\nOrdinary scheduling (timer slack at its least):\n");
    SetSequenceTiming(SequenceTiming::Precise);
    metOrdinary = RunPass(bench);

    SetSequenceTiming(SequenceTiming::RealTime);
    BeginChipSequence();
    const bool granted = RealTimeGranted();
    EndChipSequence();
    if (granted) {
      Print("\nReal-time scheduling (SCHED_FIFO, priority %d):\n", SequencePriority);
      metRealTime = RunPass(bench);
    } else {
      Print("\nReal-time scheduling: not run; %s.\n", RealTimeRefusal().c_str());
    }
    SetSequenceTiming(SequenceTiming::Off);
  }

  const int faults = FaultCount(*sim);
  bench.right &= faults == 0;
  Print("\naims %s with ordinary scheduling, %s with real-time scheduling\n",
        metOrdinary ? "met" : "not all met", metRealTime ? "met" : "not all met");
  Print("results: %s, %d simulator faults\n", bench.right ? "right" : "WRONG", faults);
  InstallPc(PcSetup{});  // the backend goes: the terminal is restored
  std::fputs(report.c_str(), stdout);
  return bench.right ? 0 : 1;
}
