#include "tests/headless_run.h"

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/main_loop.h"
#include "tests/test_program.h"
#include "launch/entry.h"
#include "platform/pc/video.h"
#include "tests/child_process.h"

namespace {

// Every run this suite starts, in this process or as a child, takes program pulses of up to a
// minute as given (the program's test seam): where waits take real time, a busy machine
// stretches a pulse now and then, and no run's status may hang on that. The tests of the
// bound give their runs the standard one (LongPulseBoundIsTheStandardOne).
[[maybe_unused]] const int generousPulseBound =
    setenv("Z8PROG_LONG_PULSE_US", "60000000", 0);

// The file's lines, 25 of them to a snapshot (each keeping its '\n').
std::vector<std::string> SplitSnapshots(const std::string& text) {
  std::vector<std::string> snapshots;
  std::string current;
  int lines = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // The end lies one past the '\n', so the line keeps it; a last line without one ends with the
    // text.
    end = end == std::string::npos ? text.size() : end + 1;
    current.append(text, start, end - start);
    start = end;
    if (++lines == ScreenRows) {
      snapshots.push_back(std::move(current));
      current.clear();
      lines = 0;
    }
  }
  // An incomplete last snapshot is kept too: 60 lines give entries of 25, 25 and 10.
  if (!current.empty()) snapshots.push_back(std::move(current));
  return snapshots;
}

}  // namespace

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

void LongPulseBoundIsTheStandardOne() { unsetenv("Z8PROG_LONG_PULSE_US"); }

std::string WithoutTimingNotes(std::string_view err) {
  std::string kept;
  for (const std::string& line : SplitLines(std::string(err))) {
    // rfind with position 0 can match only at the start of the line, so a line that quotes the
    // note further in is kept.
    if (line.rfind("z8prog: program pulses ran long: ", 0) == 0) continue;
    if (line.rfind("z8prog: real-time scheduling was refused ", 0) == 0) continue;
    kept += line + '\n';
  }
  return kept;
}

// This process's own folder for temporary files, made new by mkdtemp (so nothing that an
// earlier process of the same pid left behind can be met), open to every user as /tmp is,
// for the runs that switch to another user; removed when the process ends.
const std::string& TemporaryFolder() {
  // The initializer runs once, at the first call. It aborts on failure, because every temporary
  // path is built on this folder.
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "z8test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    // mkdtemp makes the folder for its owner alone. The sticky bit lets every user create files
    // here without deleting those of others.
    chmod(pattern.c_str(), 01777);
    return pattern;
  }();
  static const pid_t owner = getpid();
  // A forked child inherits this handler, and the pid test keeps its exit from removing the folder
  // under its parent. Registered after folder is built, the handler runs before that string is
  // destroyed.
  static const int registered = std::atexit([] {
    std::error_code ignored;
    if (getpid() == owner) std::filesystem::remove_all(folder, ignored);
  });
  (void)registered;
  return folder;
}

bool RealTimeAllowedHere() {
  int policy = 0;
  sched_param before{};
  pthread_getschedparam(pthread_self(), &policy, &before);
  sched_param fifo{};
  fifo.sched_priority = 10;
  // The switch is really tried, then undone with the policy and parameters saved above, so the
  // thread goes on as before.
  if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &fifo) != 0) return false;
  pthread_setschedparam(pthread_self(), policy, &before);
  return true;
}

std::string TemporaryPath(std::string_view stem) {
  static std::atomic<int> counter{0};
  // The pid too: a forked child shares the folder and the counter with its parent.
  return TemporaryFolder() + "/" + std::to_string(getpid()) + "-" + std::to_string(counter++) +
         "-" + std::string(stem);
}

std::string ReadWholeFile(const std::string& path) {
  // A file that cannot be opened gives an empty string, the same as an empty file.
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteWholeFile(const std::string& path, std::string_view content) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(content.data(), static_cast<std::streamsize>(content.size()));
}

HeadlessRun RunHeadlessProgram(void (*program)(), std::string_view keys,
                               std::vector<std::string> extraArgs) {
  const std::string keysPath = TemporaryPath("keys");
  const std::string screenPath = TemporaryPath("screen");
  const std::string attrsPath = TemporaryPath("attrs");
  const std::string tracePath = TemporaryPath("trace");
  WriteWholeFile(keysPath, keys);

  std::vector<std::string> args = {"z8prog"};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  for (const auto& [option, path] : {std::pair{"--keys", &keysPath}, {"--screen", &screenPath},
                                     {"--attrs", &attrsPath}, {"--trace", &tracePath}}) {
    args.push_back(option);
    args.push_back(*path);
  }
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  HeadlessRun run;
  run.status = RunPlatform(static_cast<int>(args.size()), argv.data(), TestProgram(),
                           [program](Program&) { program(); });
  run.screens = SplitSnapshots(ReadWholeFile(screenPath));
  run.attrs = SplitSnapshots(ReadWholeFile(attrsPath));
  run.trace = SplitLines(ReadWholeFile(tracePath));
  for (const std::string* path : {&keysPath, &screenPath, &attrsPath, &tracePath})
    std::filesystem::remove(*path);
  return run;
}

HeadlessRun RunHeadless(std::string_view keys, std::vector<std::string> extraArgs) {
  ResetProgramState();
  return RunHeadlessProgram(FullScreenMain, keys, std::move(extraArgs));
}

std::string SnapshotRow(const std::string& screen, int row) {
  size_t start = 0;
  // Row 3 is reached by stepping past two line ends; a row beyond the text gives an empty string.
  for (int r = 1; r < row && start != std::string::npos; ++r) {
    start = screen.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos || start >= screen.size()) return {};
  return screen.substr(start, screen.find('\n', start) - start);
}

uint8_t SnapshotAttr(const std::string& attrs, int column, int row) {
  const std::string line = SnapshotRow(attrs, row);
  const size_t at = static_cast<size_t>(column - 1) * 2;
  // Each cell takes two hex digits, so column 3 starts at offset 4. The test for column < 1 is
  // needed on its own: for column 0, at + 2 wraps round to 0 and would pass the length test. A
  // cell outside the snapshot gives 0, just as a stored 00 does.
  if (column < 1 || at + 2 > line.size()) return 0;
  return static_cast<uint8_t>(std::stoi(line.substr(at, 2), nullptr, 16));
}

int CountLines(const std::vector<std::string>& trace, std::string_view prefix) {
  int count = 0;
  for (const std::string& line : trace)
    if (std::string_view(line).substr(0, prefix.size()) == prefix) ++count;
  return count;
}

ProcessRun RunBinary(const std::vector<std::string>& args, std::string_view input,
                     const std::function<void()>& inChild) {
  std::vector<std::string> command = {Z8PROG_BINARY};
  command.insert(command.end(), args.begin(), args.end());
  return RunProcess(command, input, inChild);
}

ProcessRun RunProcess(const std::vector<std::string>& command, std::string_view input,
                      const std::function<void()>& inChild) {
  const ChildStreams streams{TemporaryPath("stdin"), TemporaryPath("stdout"),
                             TemporaryPath("stderr")};
  WriteWholeFile(streams.in, input);
  // The output files are read only after the wait for the child, when it has finished writing
  // them.
  ProcessRun run{WaitForChild(StartChild(command, streams, inChild)), {}, {}};
  run.out = ReadWholeFile(streams.out);
  run.err = ReadWholeFile(streams.err);
  for (const std::string* path : {&streams.in, &streams.out, &streams.err})
    std::filesystem::remove(*path);
  return run;
}
