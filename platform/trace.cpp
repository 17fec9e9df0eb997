#include "platform/trace.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "platform/timing.h"

namespace {

// Lines gather in a fixed buffer and are written out with write(2) once this much is
// waiting and no pulse runs. The room above it holds what a pulse can add meanwhile many
// times over, so that a line traced inside a pulse is only copied; only a buffer full to
// the brim is written out at once. `used` only ever counts whole lines, so the crash path
// can write the buffer out from a signal handler whatever line was being added.
constexpr size_t WriteOutSize = 64 * 1024;
constexpr size_t BufferSize = 16 * WriteOutSize;

struct TraceState {
  int fd = -1;
  bool enabled = false;
  bool failed = false;  // a write failed (EPIPE, EFBIG, ENOSPC, ...): the rest is dropped
  char buffer[BufferSize];
  volatile size_t used = 0;
};
TraceState trace;

void WriteOut(const char* data, size_t size) {
  while (size > 0 && !trace.failed) {
    const ssize_t wrote = write(trace.fd, data, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      trace.failed = true;
      return;
    }
    data += wrote;
    size -= static_cast<size_t>(wrote);
  }
}

void Flush() {
  const size_t used = trace.used;
  WriteOut(trace.buffer, used);
  trace.used = 0;
}

}  // namespace

void OpenTrace(const std::string& path) {
  CloseTrace();
  if (path.empty()) return;
  trace.fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  trace.enabled = trace.fd >= 0;
  trace.failed = false;
  trace.used = 0;
}

bool TraceEnabled() { return trace.enabled; }

void TraceLine(std::string_view line) {
  if (!trace.enabled || trace.failed) return;
  const size_t size = line.size() + 1;
  if (trace.used + size > BufferSize) Flush();
  if (size > BufferSize) {
    WriteOut(line.data(), line.size());
    WriteOut("\n", 1);
    return;
  }
  char* at = trace.buffer + trace.used;
  std::memcpy(at, line.data(), line.size());
  at[line.size()] = '\n';
  trace.used = trace.used + size;
  if (trace.used >= WriteOutSize && !PulseRunning()) Flush();
}

void WriteOutTrace() {
  if (trace.enabled && trace.used > 0) Flush();
}

void FlushTraceForCrash() {
  if (trace.fd >= 0) Flush();
}

void DropTrace() {
  if (trace.fd >= 0) close(trace.fd);
  trace.fd = -1;
  trace.enabled = false;
  trace.used = 0;
}

bool CloseTrace() {
  if (trace.fd < 0) {
    trace.enabled = false;
    return true;
  }
  Flush();
  if (close(trace.fd) != 0 && errno != EINTR) trace.failed = true;
  trace.fd = -1;
  trace.enabled = false;
  return !trace.failed;
}
