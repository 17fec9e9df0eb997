#include "platform/pc/trace.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "platform/pc/pc_state.h"
#include "platform/pc/timing.h"

namespace {

constexpr size_t WriteOutSize = TraceWriteOutSize;
constexpr size_t BufferSize = TraceBufferSize;

void WriteOut(const char* data, size_t size) {
  TraceState& trace = CurrentPc().trace;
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
  TraceState& trace = CurrentPc().trace;
  const size_t used = trace.used;
  WriteOut(trace.buffer, used);
  trace.used = 0;
}

}  // namespace

void OpenTrace(const std::string& path) {
  CloseTrace();
  TraceState& trace = CurrentPc().trace;
  if (path.empty()) return;
  trace.fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  trace.enabled = trace.fd >= 0;
  trace.failed = false;
  trace.used = 0;
}

bool TraceEnabled() { return CurrentPc().trace.enabled; }

void TraceLine(std::string_view line) {
  TraceState& trace = CurrentPc().trace;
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
  const TraceState& trace = CurrentPc().trace;
  if (trace.enabled && trace.used > 0) Flush();
}

void FlushTraceForCrash() {
  const TraceState& trace = CurrentPc().trace;
  if (trace.fd >= 0) Flush();
}

void DropTrace() {
  TraceState& trace = CurrentPc().trace;
  if (trace.fd >= 0) close(trace.fd);
  trace.fd = -1;
  trace.enabled = false;
  trace.used = 0;
}

bool CloseTrace() {
  TraceState& trace = CurrentPc().trace;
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
