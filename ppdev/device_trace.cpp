#include "ppdev/device_trace.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr size_t FlushSize = 64 * 1024;  // kept lines written out past this much

struct DeviceTrace {
  int fd = -1;
  std::string path;
  bool shared = false;
  pid_t pidSaid = 0;        // the process whose line "pid N" is out (shared only): a
                            // forked child says its own
  std::string pending;      // whole lines not yet written
  long pendingLines = 0;
  long written = 0;         // lines in the file
  long lost = 0;            // lines that could not be written
  std::string firstLost;    // the first of them
  int error = 0;            // why
};
DeviceTrace trace;

// Everything of `text`; false with errno set when the file took less. A file past the size
// limit is a failed write here, not the end of the process.
bool WriteAll(int fd, const char* text, size_t size) {
  struct sigaction ignore {}, before {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &before);
  bool whole = true;
  size_t written = 0;
  while (size > 0) {
    const ssize_t done = ::write(fd, text, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      if (done == 0) errno = EIO;
      whole = false;
      break;
    }
    text += done;
    size -= static_cast<size_t>(done);
    written += static_cast<size_t>(done);
  }
  const int error = errno;
  // A line cut short is taken back: the file keeps whole lines only.
  struct stat info {};
  if (!whole && written > 0 && fstat(fd, &info) == 0 && info.st_size >= static_cast<off_t>(written))
    (void)ftruncate(fd, info.st_size - static_cast<off_t>(written));
  sigaction(SIGXFSZ, &before, nullptr);
  errno = error;
  return whole;
}

void Lose(int error) {
  if (trace.lost == 0) {
    trace.firstLost = trace.pending.substr(0, trace.pending.find('\n'));
    trace.error = error;
  }
  trace.lost += trace.pendingLines;
  if (trace.written == 0) {
    std::fprintf(stderr, "libz8ppdev: Z8PPDEV_TRACE %s: cannot be written (%s)\n",
                 trace.path.c_str(), std::strerror(error));
    std::fflush(stderr);
    _exit(2);
  }
}

}  // namespace

void OpenDeviceTrace(const char* path, bool shared) {
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (shared ? O_APPEND : O_TRUNC);
  trace.fd = ::open(path, flags, 0666);
  if (trace.fd < 0) {
    std::fprintf(stderr, "libz8ppdev: Z8PPDEV_TRACE: cannot create %s\n", path);
    std::fflush(stderr);
    _exit(2);
  }
  trace.path = path;
  trace.shared = shared;
}

bool DeviceTraceEnabled() { return trace.fd >= 0; }

void DeviceTraceLine(std::string_view line) {
  if (trace.fd < 0) return;
  if (trace.shared && trace.pidSaid != getpid()) {
    trace.pidSaid = getpid();
    trace.pending += "pid " + std::to_string(getpid()) + "\n";
    ++trace.pendingLines;
  }
  trace.pending.append(line);
  trace.pending += '\n';
  ++trace.pendingLines;
  // Until a first line is in the file every line goes out at once: a file that takes
  // nothing is found before the program drives anything.
  if (!trace.shared && (trace.written == 0 || trace.pending.size() >= FlushSize)) FlushDeviceTrace();
}

void FlushDeviceTrace() {
  if (trace.fd < 0 || trace.pending.empty()) return;
  if (trace.lost != 0) {
    trace.lost += trace.pendingLines;  // past a lost line the file is no record any more
  } else if (WriteAll(trace.fd, trace.pending.data(), trace.pending.size())) {
    trace.written += trace.pendingLines;
  } else {
    Lose(errno);
  }
  trace.pending.clear();
  trace.pendingLines = 0;
}

void CloseDeviceTrace() {
  if (trace.fd < 0) return;
  FlushDeviceTrace();
  if (::close(trace.fd) != 0 && trace.lost == 0 && errno != EINTR) {
    trace.lost = 1;
    trace.error = errno;
  }
  trace.fd = -1;
  if (trace.lost != 0)
    std::fprintf(stderr,
                 "libz8ppdev: Z8PPDEV_TRACE %s: could not be written in full (%s): %ld record%s "
                 "lost, from \"%s\" on\n",
                 trace.path.c_str(), std::strerror(trace.error), trace.lost,
                 trace.lost == 1 ? "" : "s", trace.firstLost.c_str());
}
