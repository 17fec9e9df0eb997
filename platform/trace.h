// The run's trace: one event a line (port accesses, waits, bells, simulator faults), written
// only when a trace file was asked for.
#pragma once
#include <string>
#include <string_view>

void OpenTrace(const std::string& path);  // empty path: no trace
bool TraceEnabled();
void TraceLine(std::string_view line);
bool CloseTrace();  // false when a line of the trace could not be written
