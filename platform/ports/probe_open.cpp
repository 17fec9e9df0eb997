#include "platform/ports/probe_open.h"

#include <dlfcn.h>
#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>

namespace {

std::atomic<unsigned> closedNodes{0};

// The node number of `path` when it is /dev/parportN (N 0 to 31), else -1.
int NodeNumber(const char* path) {
  constexpr char Prefix[] = "/dev/parport";
  if (path == nullptr || std::strncmp(path, Prefix, sizeof Prefix - 1) != 0) return -1;
  const char* digits = path + sizeof Prefix - 1;
  if (digits[0] < '0' || digits[0] > '9') return -1;
  int number = 0;
  for (; *digits >= '0' && *digits <= '9'; ++digits) number = number * 10 + (*digits - '0');
  return *digits == '\0' && number < 32 ? number : -1;
}

}  // namespace

void SetNodesClosedToTheLibrary(unsigned mask) { closedNodes = mask; }

// The C library's open, with the closed nodes refused.
extern "C" int open(const char* path, int flags, ...) {
  using Open = int (*)(const char*, int, ...);
  static const Open next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list list;
    va_start(list, flags);
    mode = va_arg(list, mode_t);
    va_end(list);
  }
  if (const unsigned closed = closedNodes; closed != 0) {
    const int node = NodeNumber(path);
    if (node >= 0 && ((closed >> node) & 1u) != 0) {
      errno = EBUSY;
      return -1;
    }
  }
  return next(path, flags, mode);
}
