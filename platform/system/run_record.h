// What a record of a run needs to know about the machine: its name, the time of day, and
// whether standard error is a terminal (a progress bar is drawn only there).
#pragma once
#include <string>
#include <string_view>

std::string HostName();
// The current time in UTC as ISO 8601 with seconds, e.g. 2026-12-22T06:04:05Z.
std::string UtcTimestamp();
bool StandardErrorIsTerminal();
// Writes `text` in full to standard output, or to standard error with `toError` (a write a
// signal interrupts is carried on); false with `error` set (a full disk, a closed pipe) when
// it could not. A closed pipe never raises SIGPIPE here, whatever the signal's action.
bool WriteStandardOutput(std::string_view text, std::string& error, bool toError = false);
