#include "platform/trace.h"

#include <fstream>

#include "platform/timing.h"

namespace {

// Gathered lines are written out once this much is waiting and no pulse runs. The room
// reserved above it holds what a pulse can add meanwhile many times over, so that a line
// traced inside a pulse never needs memory to be allocated.
constexpr size_t WriteOutSize = 64 * 1024;
constexpr size_t ReservedSize = 2 * WriteOutSize;

struct TraceState {
  std::ofstream file;
  std::string pending;  // lines not yet written out
  bool enabled = false;
};
TraceState trace;

}  // namespace

void OpenTrace(const std::string& path) {
  CloseTrace();
  if (path.empty()) return;
  trace.file.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
  trace.enabled = trace.file.is_open();
  if (trace.enabled) trace.pending.reserve(ReservedSize);
}

bool TraceEnabled() { return trace.enabled; }

void TraceLine(std::string_view line) {
  if (!trace.enabled) return;
  trace.pending.append(line);
  trace.pending.push_back('\n');
  if (trace.pending.size() >= WriteOutSize && !PulseRunning()) WriteOutTrace();
}

void WriteOutTrace() {
  if (!trace.enabled || trace.pending.empty()) return;
  trace.file.write(trace.pending.data(), static_cast<std::streamsize>(trace.pending.size()));
  trace.file.flush();
  trace.pending.clear();  // keeps its capacity
}

bool CloseTrace() {
  WriteOutTrace();
  if (trace.file.is_open()) trace.file.close();
  const bool written = !trace.file.fail();
  trace.file.clear();
  trace.pending = std::string();
  trace.enabled = false;
  return written;
}
