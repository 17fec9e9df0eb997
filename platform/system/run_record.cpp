#include "platform/system/run_record.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>

std::string HostName() {
  std::array<char, 256> name{};
  if (gethostname(name.data(), name.size() - 1) != 0) return "unknown";
  return name.data();
}

std::string UtcTimestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  std::array<char, 32> text{};
  std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text.data();
}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

namespace {

bool WriteAll(std::string_view text, std::string& error, bool toError) {
  while (!text.empty()) {
    const ssize_t written =
        write(toError ? STDERR_FILENO : STDOUT_FILENO, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error = written < 0 ? std::strerror(errno) : "nothing could be written";
      return false;
    }
    text.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace

bool WriteStandardOutput(std::string_view text, std::string& error, bool toError) {
  // A closed pipe is a failed write here, never the end of the program: the caller says
  // what was lost and ends with its own status.
  struct sigaction ignore{};
  struct sigaction previous{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  const bool changed = sigaction(SIGPIPE, &ignore, &previous) == 0;
  const bool written = WriteAll(text, error, toError);
  if (changed) sigaction(SIGPIPE, &previous, nullptr);
  return written;
}
