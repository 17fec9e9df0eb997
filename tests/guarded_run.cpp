#include "tests/guarded_run.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/child_process.h"
#include "tests/headless_run.h"

namespace fs = std::filesystem;

namespace {

bool Carries(const std::string& pid, const std::string& mark) {
  std::ifstream in("/proc/" + pid + "/environ", std::ios::binary);
  const std::string environ{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Whole: the mark of run 1 must not be found in that of run 10.
  return environ.starts_with(mark + '\0') || environ.find('\0' + mark + '\0') != std::string::npos;
}

// Living: there, and not a zombie.
bool Living(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(in, text)) return false;
  // The command name stands in parentheses and may hold ')' itself, so the search runs from the
  // end: in "12 (a) b) S 1" the state letter is two past the last ')'.
  const size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z' &&
         text[close + 2] != 'X';
}

std::vector<pid_t> Carrying(const std::string& mark) {
  std::vector<pid_t> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    if (Carries(name, mark) && Living(pid)) found.push_back(pid);
  }
  return found;
}

}  // namespace

std::vector<std::string> FileLines(const std::string& path) {
  return SplitLines(ReadWholeFile(path));
}

GuardedRun::GuardedRun() {
  std::string pattern = (fs::temp_directory_path() / "z8guarded-XXXXXX").string();
  // mkdtemp fills in the X's in place, so pattern then holds the real name. An empty folder
  // records failure, and the destructor tests for it.
  folder = mkdtemp(pattern.data()) != nullptr ? pattern : "";
  static std::atomic<int> counter{0};
  mark = "Z8_GUARDED_RUN=" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

GuardedRun::~GuardedRun() {
  // Once the child is collected its pid may belong to another process, so it is signalled only
  // while status is negative.
  if (pid > 0 && status < 0) {
    kill(pid, SIGKILL);
    Reap();
  }
  for (pid_t other : Others()) kill(other, SIGKILL);
  std::error_code ignored;
  if (!folder.empty()) fs::remove_all(folder, ignored);
}

void GuardedRun::Start(const std::vector<std::string>& args, const std::string& sim) {
  std::vector<std::string> all = {Z8PROG_BINARY};
  all.insert(all.end(), args.begin(), args.end());
  if (this->sim) all.insert(all.end(), {"--sim", "--real-time"});
  all.insert(all.end(), {"--trace", File("trace"), "--journal", File("journal")});
  const std::string markName = mark.substr(0, mark.find('=')), markValue = mark.substr(mark.find('=') + 1);
  pid = StartChild(all, {"/dev/null", File("out"), File("err")}, [&] {
    const struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    setenv(markName.c_str(), markValue.c_str(), 1);
    const std::string preload =
        crashAt.empty() ? std::string(Z8PPDEV_LIBRARY) : std::string(Z8CRASHAT_LIBRARY) + ":" + Z8PPDEV_LIBRARY;
    if (!crashAt.empty()) setenv("Z8_CRASH_AT", crashAt.c_str(), 1);
    if (!this->sim) PreloadIntoProgram(preload);
    const std::string machineFolder = machineOf.empty() ? folder : machineOf;
    setenv("Z8PPDEV_TRACE", (machineFolder + "/device").c_str(), 1);
    setenv("Z8PPDEV_STATE", (machineFolder + "/machine").c_str(), 1);
    setenv("Z8PPDEV_SIM", sim.c_str(), 1);
    if (standardPulseBound) LongPulseBoundIsTheStandardOne();
  });
}

size_t GuardedRun::TraceSize() const {
  // A trace not yet created counts as 0 bytes, so callers can poll from the start.
  struct stat info {};
  return stat(File("trace").c_str(), &info) == 0 ? static_cast<size_t>(info.st_size) : 0;
}

std::vector<pid_t> GuardedRun::Others() const {
  std::vector<pid_t> others;
  for (pid_t found : Carrying(mark))
    if (found != pid) others.push_back(found);
  return others;
}

bool GuardedRun::AnyLeft() const { return !Carrying(mark).empty(); }

bool GuardedRun::WaitGone(pid_t pid, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (Living(pid)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

bool GuardedRun::Ended() {
  if (status >= 0) return true;
  int waitStatus = 0;
  // With WNOHANG waitpid gives 0 while the child runs, and status stays -1.
  if (waitpid(pid, &waitStatus, WNOHANG) != pid) return false;
  status = EndStatus(waitStatus);
  return true;
}

void GuardedRun::WaitEnded() const {
  siginfo_t info{};
  // WNOWAIT leaves the exit status in place for a later Reap; a wait broken by a signal is begun
  // again.
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
}

void GuardedRun::Reap() {
  int waitStatus = 0;
  while (status < 0 && waitpid(pid, &waitStatus, 0) == pid)
    status = EndStatus(waitStatus);
}
