// libz8crashat.so: preloaded in front of libz8ppdev.so, it sends the program a signal of
// its own making at an exact moment, Z8_CRASH_AT=K:SIGNAL: just before the K-th control
// register write of the process (PPWCONTROL, counted from 1) reaches the port. A crash
// signal then comes in the middle of a latch write, wherever the test chooses. Only the
// process started with it counts: a process it forks (the guardian) is left alone.
#include <dlfcn.h>
#include <sys/ioctl.h>
#include <linux/ppdev.h>
#include <signal.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>

namespace {

struct CrashPlan {
  pid_t process = 0;  // the process started with the plan
  long at = 0;  // 0: never
  int signal = 0;
  long writes = 0;
};

CrashPlan& Plan() {
  static CrashPlan plan = [] {
    CrashPlan made;
    made.process = getpid();
    if (const char* text = std::getenv("Z8_CRASH_AT")) {
      char* end = nullptr;
      made.at = std::strtol(text, &end, 10);
      if (end != nullptr && *end == ':') made.signal = static_cast<int>(std::strtol(end + 1, nullptr, 10));
    }
    return made;
  }();
  return plan;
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
  if (request == PPWCONTROL && plan.at > 0 && getpid() == plan.process && ++plan.writes == plan.at)
    raise(plan.signal);
  return next(fd, request, argument);
}
