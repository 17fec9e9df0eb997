// Starting the program under test as a child process, for every helper that runs it: its
// own session, its standard streams on files, and the emulated ppdev device preloaded.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// The files a child's standard streams go to: input read, output and error written.
struct ChildStreams {
  std::string in = "/dev/null";
  std::string out;
  std::string err;
};

// Starts `command` (its path, then its arguments) in a session of its own with its streams
// on `streams`. `inChild` runs in the child just before the program starts; it may _exit to
// fail the run (126: a stream could not be opened, 127: the program could not be started).
// The child's pid, or -1 when it could not be made.
pid_t StartChild(const std::vector<std::string>& command, const ChildStreams& streams,
                 const std::function<void()>& inChild = {});

// How a child that has been waited for ended: its exit status, or 128 + the signal.
int EndStatus(int waitStatus);
// Waits for `child` to end: its EndStatus, or -1 when it cannot be waited for.
int WaitForChild(pid_t child);

// What the shell command `command` writes on its standard output (its standard error is
// left as it is); empty when it cannot be run.
std::string ShellOutput(const std::string& command);

// In a child: `libraries` (one or more, colon-separated, the emulated device among them)
// preloaded into the program. A sanitized program checks that its runtime loads first; the
// preloaded libraries have none, so that check is turned off.
void PreloadIntoProgram(const std::string& libraries);
