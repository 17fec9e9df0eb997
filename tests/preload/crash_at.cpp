// libz8crashat.so: preloaded in front of libz8ppdev.so, it sends the program a signal of
// its own making at an exact moment, Z8_CRASH_AT=K:SIGNAL: just before the K-th control
// register write of the process (PPWCONTROL, counted from 1) reaches the port. A crash
// signal then comes in the middle of a latch write, wherever the test chooses. With
// Z8_STALL_PULSE=N:MS it holds the N-th program pulse (latch 1 stored with the program line
// low, counted from 1) MS milliseconds longer, as a busy machine does: the store that ends
// it sleeps before it reaches the port. With Z8_PORT_GONE_AT=K the port is taken away at the
// K-th control write: that write and every parallel-port request after it get the answers of
// a removed port (writes do nothing, reads give 00h, PPGETMODES fails with ENODEV, the rest
// succeed), as Z8PPDEV_FAULT vanish gives them, but at a write the test counts exactly (vanish
// counts every request, the program's own questions whether the port is still there among
// them, and those come as time passes). Only the process started with it counts: a process it
// forks (the guardian) is left alone.
#include <dlfcn.h>
#include <sys/ioctl.h>
#include <linux/ppdev.h>
#include <signal.h>
#include <unistd.h>

#include <time.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>

namespace {

struct CrashPlan {
  pid_t process = 0;  // the process started with the plan
  long at = 0;  // 0: never
  int signal = 0;
  long writes = 0;
  long goneAt = 0;  // 0: never
  bool gone = false;
  long stallPulse = 0;  // 0: never
  long stallMs = 0;
  long pulses = 0;
  unsigned char data = 0;  // the data register as last written
  bool programLow = false;  // latch 1 last stored with the program line low
};

constexpr unsigned char Latch1Store = 0x05;  // the control value whose edge stores latch 1
constexpr unsigned char ProgramLine = 0x04;   // latch 1's program line, low in a pulse

CrashPlan& Plan() {
  static CrashPlan plan = [] {
    CrashPlan made;
    made.process = getpid();
    if (const char* text = std::getenv("Z8_CRASH_AT")) {
      char* end = nullptr;
      made.at = std::strtol(text, &end, 10);
      if (end != nullptr && *end == ':') made.signal = static_cast<int>(std::strtol(end + 1, nullptr, 10));
    }
    if (const char* text = std::getenv("Z8_STALL_PULSE")) {
      char* end = nullptr;
      made.stallPulse = std::strtol(text, &end, 10);
      if (end != nullptr && *end == ':') made.stallMs = std::strtol(end + 1, nullptr, 10);
    }
    if (const char* text = std::getenv("Z8_PORT_GONE_AT")) made.goneAt = std::strtol(text, nullptr, 10);
    return made;
  }();
  return plan;
}

// A removed port's answer to `request`.
int DeadPortAnswer(unsigned long request, void* argument) {
  switch (request) {
    case PPGETMODES: errno = ENODEV; return -1;
    case PPRSTATUS:
    case PPRCONTROL:
    case PPRDATA: *static_cast<unsigned char*>(argument) = 0; return 0;
    default: return 0;
  }
}

// Read as the library loads, before any fork.
__attribute__((constructor)) void LoadPlan() { Plan(); }

}  // namespace

extern "C" __attribute__((visibility("default"))) int ioctl(int fd, unsigned long request, ...) noexcept {
  va_list list;
  va_start(list, request);
  void* argument = va_arg(list, void*);
  va_end(list);
  using Ioctl = int (*)(int, unsigned long, ...);
  static const Ioctl next = reinterpret_cast<Ioctl>(dlsym(RTLD_NEXT, "ioctl"));
  CrashPlan& plan = Plan();
  const bool planned = getpid() == plan.process;
  const long write = request == PPWCONTROL && planned ? ++plan.writes : 0;
  if (plan.at > 0 && write == plan.at) raise(plan.signal);
  if (plan.goneAt > 0 && write == plan.goneAt) plan.gone = true;
  if (plan.gone && planned && _IOC_TYPE(request) == PP_IOCTL) return DeadPortAnswer(request, argument);
  if (plan.stallPulse > 0 && getpid() == plan.process &&
      (request == PPWDATA || request == PPWCONTROL)) {
    const unsigned char value = *static_cast<const unsigned char*>(argument);
    if (request == PPWDATA) plan.data = value;
    if (request == PPWCONTROL && value == Latch1Store) {
      const bool low = (plan.data & ProgramLine) == 0;
      if (low && !plan.programLow) ++plan.pulses;
      // The store that ends the pulse waits: the line stays low meanwhile.
      if (!low && plan.programLow && plan.pulses == plan.stallPulse) {
        timespec stall{plan.stallMs / 1000, plan.stallMs % 1000 * 1'000'000};
        while (nanosleep(&stall, &stall) != 0 && errno == EINTR) {
        }
      }
      plan.programLow = low;
    }
  }
  return next(fd, request, argument);
}
