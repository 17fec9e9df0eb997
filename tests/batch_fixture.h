// What the batch-mode tests share: temporary files, input images, the binary's arguments on
// the simulator, and the binary run on a terminal.
#pragma once
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "buffer/record_writer.h"
#include "tests/device_fixture.h"
#include "tests/headless_run.h"

namespace batch_test {

using device_test::ChipFile;
using device_test::Image;

// A file in the temporary folder, removed at the end of the test.
class TempFile {
 public:
  explicit TempFile(std::string_view stem, std::string_view content = {}, bool create = true)
      : path_(TemporaryPath(stem)) {
    if (create) WriteWholeFile(path_, content);
  }
  ~TempFile() {
    std::filesystem::remove(path_);
    std::filesystem::remove(path_ + ".lock");
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& Path() const { return path_; }
  std::string Content() const { return ReadWholeFile(path_); }

 private:
  std::string path_;
};

inline std::string HexFile(const Image& bytes, uint16_t address = 0) {
  return IntelHexText(bytes, address);
}

// `count` bytes of a pattern that shows a byte at a wrong address.
inline Image Pattern(size_t count) {
  Image bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  return bytes;
}

inline std::vector<std::string> Args(std::initializer_list<std::string> args, const ChipFile& chip) {
  std::vector<std::string> all(args);
  all.insert(all.end(), {"--sim", "--sim-chip", chip.Path()});
  return all;
}

// The binary with a terminal for its standard streams: what it showed there and its exit
// status (128 + signal when killed). `watch` sees the output so far after every read.
inline std::string RunOnTerminal(const std::vector<std::string>& args, int& status,
                                 const std::function<void(pid_t, const std::string&)>& watch = {}) {
  std::vector<std::string> argStrings = {Z8PROG_BINARY};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argStrings) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
  if (child == 0) {
    execv(argv[0], argv.data());
    _exit(127);
  }
  std::string output;
  char block[4096];
  for (;;) {
    const ssize_t got = read(master, block, sizeof block);
    if (got > 0) {
      output.append(block, static_cast<size_t>(got));
      if (watch) watch(child, output);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the child has closed its end
    }
  }
  close(master);
  int waitStatus = 0;
  waitpid(child, &waitStatus, 0);
  status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
  return output;
}

// The binary started in the background, its standard streams going to files.
class Background {
 public:
  explicit Background(const std::vector<std::string>& args) {
    std::vector<std::string> argStrings = {Z8PROG_BINARY};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argStrings) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      if (!std::freopen("/dev/null", "rb", stdin) || !std::freopen(out_.c_str(), "wb", stdout) ||
          !std::freopen(err_.c_str(), "wb", stderr))
        _exit(126);
      setsid();
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~Background() {
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    std::filesystem::remove(out_);
    std::filesystem::remove(err_);
  }
  pid_t Pid() const { return pid_; }
  // Waits until its standard error holds `text` (true) or it has ended (false).
  bool WaitForError(std::string_view text) const {
    for (;;) {
      if (ReadWholeFile(err_).find(text) != std::string::npos) return true;
      siginfo_t info{};
      if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
          info.si_pid != 0)
        return ReadWholeFile(err_).find(text) != std::string::npos;
      usleep(2000);
    }
  }
  ProcessRun Wait() {
    int waitStatus = 0;
    ProcessRun run{-1, {}, {}};
    if (waitpid(pid_, &waitStatus, 0) == pid_) {
      if (WIFEXITED(waitStatus)) run.status = WEXITSTATUS(waitStatus);
      if (WIFSIGNALED(waitStatus)) run.status = 128 + WTERMSIG(waitStatus);
    }
    waited_ = true;
    run.out = ReadWholeFile(out_);
    run.err = ReadWholeFile(err_);
    return run;
  }

 private:
  pid_t pid_ = -1;
  bool waited_ = false;
  std::string out_ = TemporaryPath("bg-out"), err_ = TemporaryPath("bg-err");
};

}  // namespace batch_test
