#include "platform/trace.h"

#include <fstream>

namespace {
struct TraceState {
  std::ofstream file;
  bool enabled = false;
};
TraceState trace;
}  // namespace

void OpenTrace(const std::string& path) {
  CloseTrace();
  if (path.empty()) return;
  trace.file.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
  trace.enabled = trace.file.is_open();
}

bool TraceEnabled() { return trace.enabled; }

void TraceLine(std::string_view line) {
  if (!trace.enabled) return;
  trace.file << line << '\n';
}

bool CloseTrace() {
  if (trace.file.is_open()) trace.file.close();
  const bool written = !trace.file.fail();
  trace.file.clear();
  trace.enabled = false;
  return written;
}
