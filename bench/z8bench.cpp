// z8bench: runs the chip sequences over a whole simulated Z86E08 with real waits and shows
// how close each comes to the time its waits alone require, what processor time it takes,
// and how wide the program pulses are on the real clock.
//
//   z8bench [--terminal | --real-path]
//
// --terminal waits through the terminal backend (which draws the screen as the progress
// cells come) instead of the headless one; it needs an 80 x 25 terminal. --real-path
// measures the real-port path beside the simulator (bench/real_path.h).
// Exit status 0 when every sequence gave the right result without a simulator fault (the
// aims are reported, not enforced), 1 otherwise.
#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "adapter/identification.h"
#include "adapter/latches.h"
#include "adapter/lines.h"
#include "adapter/sequences.h"
#include "app/program_state.h"
#include "state/settings.h"
#include "bench/measuring_backend.h"
#include "bench/real_path.h"
#include "buffer/data_buffer.h"
#include "platform/headless/headless_backend.h"
#include "platform/terminal/terminal_backend.h"
#include "sim/simulated_adapter.h"
#include "sim/simulated_pc.h"

namespace {

using WallClock = std::chrono::steady_clock;

// The waits a whole 2048-byte chip needs by the sequences' own timing, in milliseconds: the
// physical limit. Every address costs its 2 ms clock; programming a byte that takes at its
// first pulse adds that pulse and the extra one, 1 ms each.
constexpr int ChipBytes = 2048;
constexpr int ClockMs = 2, PulseMs = 1;
constexpr int ReadPassMs = ChipBytes * ClockMs;
constexpr int ProgramPassMs = ChipBytes * (2 * PulseMs + ClockMs);

struct Measurement {
  double wallSeconds;
  double waitSeconds;   // the waits the sequence is required to make
  int64_t askedMs;      // the waits it asked for; anything else is a wrong result
  double cpuSeconds;
  std::vector<int64_t> pulses;  // program-pulse widths, microseconds
};

template <typename Run>
Measurement Measure(MeasuringBackend& backend, SimulatedAdapter& sim, int requiredMs, Run run) {
  sim.ClearPulseRecords();
  backend.ResetWaitSum();
  const std::clock_t cpu0 = std::clock();
  const auto wall0 = WallClock::now();
  run();
  const auto wall1 = WallClock::now();
  const std::clock_t cpu1 = std::clock();
  Measurement m{std::chrono::duration<double>(wall1 - wall0).count(), requiredMs / 1000.0,
                std::chrono::duration_cast<std::chrono::milliseconds>(backend.WaitSum()).count(),
                static_cast<double>(cpu1 - cpu0) / CLOCKS_PER_SEC,
                {}};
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
  Print("%-12s %8.3f s %8.3f s %7.4f %8.3f s %6.1f %%", name, m.wallSeconds,
              m.waitSeconds, ratio, m.cpuSeconds, 100 * cpuShare);
  bool met = ratio <= 1.02 && cpuShare <= 0.25;
  if (m.pulses.empty()) {
    Print("   %s\n", met ? "ok" : "MISSED");
    return met;
  }
  const int64_t min = m.pulses.front(), median = Rank(m.pulses, 0.5),
                p99 = Rank(m.pulses, 0.99), max = m.pulses.back();
  met = met && min >= 1000 && p99 <= 1100;
  Print("   %s\n%-12s pulses: %zu, min %.3f ms, median %.3f ms, p99 %.3f ms, max %.3f ms\n",
              met ? "ok" : "MISSED", "", m.pulses.size(), min / 1000.0, median / 1000.0,
              p99 / 1000.0, max / 1000.0);
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--real-path") return RunRealPathBench(argv[0]);
  const bool terminal = argc == 2 && std::string(argv[1]) == "--terminal";
  if (argc > 2 || (argc == 2 && !terminal)) {
    std::fprintf(stderr, "usage: z8bench [--terminal | --real-path]\n");
    return 2;
  }
  std::unique_ptr<Backend> waits = MakeHeadlessBackend({}, true);
  if (terminal) {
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

  SelectPort(pc.portBase[0]);
  AdapterStartup();
  if (!ReadAdapterId()) {
    InstallPc(PcSetup{});
    std::fprintf(stderr, "z8bench: the simulated adapter did not identify itself\n");
    return 1;
  }
  for (int i = 0; i < DataBufferSize; ++i) buffer.DataBuffer[i] = static_cast<uint8_t>(i * 37 + 11);
  const auto image = buffer.DataBuffer;

  Print("Whole Z86E08 (2048 bytes), simulated adapter, real waits, %s backend.\n",
        terminal ? "terminal" : "headless");
  Print("%-12s %10s %10s %7s %10s %8s   %s\n", "sequence", "wall", "waits", "ratio",
              "cpu", "cpu/wall", "aims");
  bool right = true, met = true;
  BlankResult blank{};
  int16_t programmed = 0, verified = 0;
  const auto run = [&](const char* name, int requiredMs, auto sequence) {
    const Measurement m = Measure(backend, *sim, requiredMs, sequence);
    met &= Report(name, m);
    if (m.askedMs != requiredMs) {
      Print("%-12s asked for %lld ms of waits, not %d ms\n", "", static_cast<long long>(m.askedMs),
            requiredMs);
      right = false;
    }
  };
  run("BlankScan", ReadPassMs, [&] { blank = BlankScan(); });
  right &= blank.blank && blank.next == ChipBytes;
  run("ProgramRange", ProgramPassMs, [&] { programmed = ProgramRange(0, 2047, 0); });
  right &= programmed == 2048;
  run("VerifyRange", ReadPassMs, [&] { verified = VerifyRange(0, 2047, 0); });
  right &= verified == 2048;
  buffer.DataBuffer.fill(0);
  run("ReadRange", ReadPassMs, [&] { ReadRange(0, 2047, 0); });
  right &= buffer.DataBuffer == image;

  const int faults = FaultCount(*sim);
  right &= faults == 0;
  Print("aims: wall/waits <= 1.02, cpu/wall <= 25 %%, pulses >= 1.000 ms, p99 <= 1.100 ms"
              " -> %s\n",
              met ? "all met" : "not all met");
  Print("results: %s, %d simulator faults\n", right ? "right" : "WRONG", faults);
  InstallPc(PcSetup{});  // the backend goes: the terminal is restored
  std::fputs(report.c_str(), stdout);
  return right ? 0 : 1;
}
