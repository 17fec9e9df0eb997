// Running the program (or any procedure) headless inside the test process, and the real
// binary as a child process, with helpers to read what came out.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One headless run. Each entry of `screens` is one snapshot: 25 lines of 80 characters
// (UTF-8), each line ending in '\n', exactly as the --screen file holds it; `attrs` the same
// for --attrs (160 hex digits a line). The last snapshot is the screen at the end of the run.
// `trace` holds the trace's lines without their line ends.
struct HeadlessRun {
  int status;
  std::vector<std::string> screens;
  std::vector<std::string> attrs;
  std::vector<std::string> trace;
};

// Resets the program state, then runs the full screen on the tests' program
// (tests/test_program.h) with the key script `keys` and the command-line options
// `extraArgs`, snapshots and the trace going to temporary files.
HeadlessRun RunHeadless(std::string_view keys, std::vector<std::string> extraArgs = {"--sim"});
// The same with any procedure in place of the full screen (the program state is not reset);
// the run is on the tests' program.
HeadlessRun RunHeadlessProgram(void (*program)(), std::string_view keys,
                               std::vector<std::string> extraArgs = {"--sim"});

// Row `row` (1-based) of a snapshot, without its line end.
std::string SnapshotRow(const std::string& screen, int row);
// The attribute byte of screen cell (`column`, `row`), both 1-based, of an --attrs snapshot.
uint8_t SnapshotAttr(const std::string& attrs, int column, int row);
// The lines of `text`, without their line ends.
std::vector<std::string> SplitLines(const std::string& text);
// The trace lines that begin with `prefix`.
int CountLines(const std::vector<std::string>& trace, std::string_view prefix);

// The program binary run as a child process: its exit status (128 + signal when it was
// killed) and what it wrote on standard output and standard error. `input` is its
// standard input; `inChild`, when given, runs in the child (in a session of its own, its
// standard streams on files) just before the program starts; it may _exit to fail the run.
struct ProcessRun {
  int status;
  std::string out;
  std::string err;
};
ProcessRun RunBinary(const std::vector<std::string>& args, std::string_view input = {},
                     const std::function<void()>& inChild = {});
// Any program run the same way: `command` is its path and then its arguments.
ProcessRun RunProcess(const std::vector<std::string>& command, std::string_view input = {},
                      const std::function<void()>& inChild = {});

// Standard error without the notes a run with real waits may end with, which depend on how
// busy the machine was and what it allows: program pulses that ran long, and real-time
// scheduling refused.
std::string WithoutTimingNotes(std::string_view err);

// The suite gives every run it starts a generous bound for long program pulses; in a child
// before the program starts (an `inChild`), this gives it the program's standard one.
void LongPulseBoundIsTheStandardOne();

// A new file name in a temporary folder of this process's own, made fresh at its first use and
// removed with everything in it when the process ends; the file itself is not created.
std::string TemporaryPath(std::string_view stem);

// Whether this process may switch itself to real-time scheduling (and back at once).
bool RealTimeAllowedHere();

// Keys of a long full-screen run: fill the buffer with 5Ah, choose the Z86E04, Auto Program
// the whole chip, then leave the dialog and read the chip three times (6 s), so that a run
// cannot end before a test has sent its signal, however long the machine keeps it waiting.
inline constexpr const char* AutoProgramKeys =
    "<Right><Enter><Down><Down><Enter>0<Enter>7FF<Enter>5A<Enter><Esc>"
    "<Right><Right><Enter><Down><Down><Down><Enter><Esc>"
    "<Right><Right><Enter><Down><Down><Down><Enter><Up><Enter>"
    "<Enter><Esc><Up><Enter><Enter><Enter><Enter><Enter><Enter>";
std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, std::string_view content);
