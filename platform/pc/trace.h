// The run's trace: one event a line (port accesses, waits, bells, simulator faults), written
// only when a trace file was asked for. Lines gather in memory and go to the file in blocks,
// never while a pulse runs (PulseRunning), so that tracing cannot stretch a pulse.
#pragma once
#include <string>
#include <string_view>

void OpenTrace(const std::string& path);  // empty path: no trace
bool TraceEnabled();
void TraceLine(std::string_view line);
// Writes out the lines gathered so far (at a key wait, where the program stands idle).
void WriteOutTrace();
bool CloseTrace();  // false when a line of the trace could not be written
// Writes out the lines gathered so far; async-signal-safe, for the crash path only.
void FlushTraceForCrash();
// Forgets the trace without writing anything: in a forked process, whose copy of the lines
// and the file is the program's.
void DropTrace();
