#include "platform/run_record.h"

#include <unistd.h>

#include <array>
#include <ctime>

std::string HostName() {
  std::array<char, 256> name{};
  // The last byte is held back and stays zero, so a name cut to fit still ends.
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
