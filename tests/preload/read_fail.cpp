// libz8readfail.so: preloaded, Z8_READ_FAIL=NAME:N makes the read of the file NAME (as the
// process opened it, /proc/self/fd) fail with EIO once N bytes of it have been read, as a
// disk or a network file system failing part-way through a file. Other files read as ever.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct FailPlan {
  std::string name;
  long after = -1;  // -1: no plan
  long read = 0;
};

FailPlan& Plan() {
  static FailPlan plan = [] {
    FailPlan made;
    const char* text = std::getenv("Z8_READ_FAIL");
    const char* colon = text != nullptr ? std::strrchr(text, ':') : nullptr;
    if (colon == nullptr) return made;
    made.name.assign(text, colon);
    made.after = std::strtol(colon + 1, nullptr, 10);
    return made;
  }();
  return plan;
}

bool IsPlannedFile(int fd) {
  char link[64];
  char target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t size = readlink(link, target, sizeof target - 1);
  if (size <= 0) return false;
  target[size] = '\0';
  return Plan().name == target;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) ssize_t read(int fd, void* buffer, size_t count) {
  using Read = ssize_t (*)(int, void*, size_t);
  static const Read next = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
  FailPlan& plan = Plan();
  if (plan.after < 0 || !IsPlannedFile(fd)) return next(fd, buffer, count);
  if (plan.read >= plan.after) {
    errno = EIO;
    return -1;
  }
  const size_t allowed = std::min(count, static_cast<size_t>(plan.after - plan.read));
  const ssize_t got = next(fd, buffer, allowed);
  if (got > 0) plan.read += got;
  return got;
}
