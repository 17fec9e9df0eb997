// Per-access cost of a register write and a status read, and the whole-chip Auto Program's
// wall time against the sum of its waits, through --sim and through the real path. The
// emulated device, libz8ppdev.so, is taken from the folder z8bench was built in.
#include "bench/real_path.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "adapter/identification.h"
#include "adapter/latches.h"
#include "adapter/lines.h"
#include "adapter/sequences.h"
#include "bench/bench_program.h"
#include "bench/measuring_backend.h"
#include "buffer/data_buffer.h"
#include "device/screen_progress.h"
#include "platform/headless/headless_backend.h"
#include "platform/pc/port_io.h"
#include "platform/ports/real_ports.h"
#include "sim/simulated_pc.h"

namespace {

using WallClock = std::chrono::steady_clock;
// Each figure is an average over this many accesses, so the cost of the two clock readings hardly
// counts.
constexpr int Accesses = 200000;
constexpr int ChipBytes = 2048;

struct PathFigures {
  double writeMicros = 0, readMicros = 0;  // one PortOut, one PortIn of the status register
  double wallSeconds = 0, waitSeconds = 0;
  bool right = false;  // identified, blank, programmed, verified
};

// Average cost of one access in microseconds: 0.5 s spent on 200000 accesses gives 2.5.
double MicrosPer(WallClock::duration spent, int count) {
  return std::chrono::duration<double, std::micro>(spent).count() / count;
}

// Measures on the installed PC, whose adapter sits on LPT1 at `base`.
PathFigures Measure(uint16_t base, MeasuringBackend& backend) {
  PathFigures figures;
  SelectPort(programAdapter, base);
  AdapterStartup(programAdapter);
  figures.right = ReadAdapterId(programAdapter);
  // The adapter parked: data and idle control writes store nothing in a latch.
  auto start = WallClock::now();
  for (int i = 0; i < Accesses; ++i) PortOut(base, static_cast<uint8_t>(i));
  figures.writeMicros = MicrosPer(WallClock::now() - start, Accesses);
  start = WallClock::now();
  unsigned sink = 0;
  for (int i = 0; i < Accesses; ++i) sink += PortIn(static_cast<uint16_t>(base + 1));
  figures.readMicros = MicrosPer(WallClock::now() - start, Accesses);
  PortOut(base, 0);
  (void)sink;

  for (int i = 0; i < DataBufferSize; ++i) buffer.DataBuffer[i] = static_cast<uint8_t>(i * 37 + 11);
  backend.ResetWaitSum();
  start = WallClock::now();
  ScreenSink cells;
  const SequenceResult blank = BlankScan(programAdapter, 2047, cells);
  constexpr ChipRange WholeChip{0, ChipBytes - 1, 0, ChipBytes - 1};
  const SequenceResult programmed =
      ProgramRange(programAdapter, WholeChip, buffer.DataBuffer, cells);
  const SequenceResult verified =
      VerifyRange(programAdapter, WholeChip, buffer.DataBuffer, cells);
  ProgramProtect(programAdapter);
  figures.wallSeconds = std::chrono::duration<double>(WallClock::now() - start).count();
  figures.waitSeconds = std::chrono::duration<double>(backend.WaitSum()).count();
  AdapterShutdown(programAdapter);
  figures.right = figures.right && blank.ok && programmed.ok && verified.ok;
  return figures;
}

// Installs a PC with `ports` and real waits, and measures on it.
PathFigures MeasureOn(std::array<std::unique_ptr<ParallelPortRegisters>, 3> ports,
                      std::array<uint16_t, 3> bases) {
  ResetProgramState();
  auto owned = std::make_unique<MeasuringBackend>(MakeHeadlessBackend({}, true));
  // Taken before ownership moves into the setup: moving the unique_ptr leaves the object where it
  // is, so the reference holds while this PC is installed.
  MeasuringBackend& backend = *owned;
  PcSetup setup;
  setup.backend = std::move(owned);
  setup.ports = std::move(ports);
  setup.portBase = bases;
  InstallPc(std::move(setup));
  const PathFigures figures = Measure(bases[0], backend);
  // Replaces the measured PC only after the figures are copied out, because the backend belongs to
  // it.
  InstallPc(PcSetup{});
  return figures;
}

// Tells the first start from the second: a match anywhere in the variable is enough, and it keeps
// the program from starting itself over and over.
bool DevicePreloaded() {
  const char* preload = std::getenv("LD_PRELOAD");
  return preload != nullptr && std::string(preload).find("libz8ppdev.so") != std::string::npos;
}

}  // namespace

int RunRealPathBench(const char* self) {
  if (!DevicePreloaded()) {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    // The library is looked for beside the running executable, or beside the path in argv[0] if
    // the link cannot be read.
    const std::filesystem::path library = (error ? std::filesystem::path(self) : exe).parent_path() / "libz8ppdev.so";
    if (!std::filesystem::exists(library)) {
      std::fprintf(stderr, "z8bench: %s is missing; build the target z8ppdev\n", library.c_str());
      return 1;
    }
    // The dynamic linker reads LD_PRELOAD only when a program starts, so setting it here works
    // only through the execl below.
    setenv("LD_PRELOAD", library.c_str(), 1);
    setenv("Z8PPDEV_SIM", "", 1);
    // Values inherited from the caller's environment must not reach the restarted program and
    // alter the measurement.
    unsetenv("Z8PPDEV_FAULT");
    unsetenv("Z8PPDEV_TRACE");
    // On success execl does not return; the lines after it run only when the start failed.
    execl(exe.c_str(), self, "--real-path", static_cast<char*>(nullptr));
    std::perror("z8bench: cannot start itself again");
    return 1;
  }

  SimulatedPc pc;
  std::string error;
  if (!BuildSimulatedPc(SimOptions{}, pc, error)) {
    std::fprintf(stderr, "z8bench: %s\n", error.c_str());
    return 1;
  }
  const PathFigures sim = MeasureOn(std::move(pc.ports), pc.portBase);
  RealPorts real = OpenRealPorts();
  for (const std::string& problem : real.problems) std::fprintf(stderr, "z8bench: %s\n", problem.c_str());
  // Only the first port is measured, so problems with the others are printed but do not stop the
  // run.
  if (!real.ports[0]) return 1;
  const PathFigures device = MeasureOn(std::move(real.ports), real.portBase);

  std::printf("Real path (libieee1284 over the emulated ppdev device) beside --sim, real waits.\n");
  std::printf("%-34s %12s %12s\n", "", "--sim", "real path");
  std::printf("%-34s %9.3f us %9.3f us\n", "register write (PortOut)", sim.writeMicros, device.writeMicros);
  std::printf("%-34s %9.3f us %9.3f us\n", "status read (PortIn)", sim.readMicros, device.readMicros);
  std::printf("%-34s %10.3f s %10.3f s\n", "Auto Program, whole Z86E08: wall", sim.wallSeconds, device.wallSeconds);
  std::printf("%-34s %10.3f s %10.3f s\n", "  sum of its waits", sim.waitSeconds, device.waitSeconds);
  // A ratio of 1 would mean no time beyond the required waits; 1.01 means one percent on top.
  std::printf("%-34s %12.4f %12.4f\n", "  wall / waits", sim.wallSeconds / sim.waitSeconds,
              device.wallSeconds / device.waitSeconds);
  std::printf("results: %s\n", sim.right && device.right ? "right" : "WRONG");
  return sim.right && device.right ? 0 : 1;
}
