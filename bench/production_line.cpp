// A production line measured: for N = 1, 2, 3 the built z8prog runs `auto` on N ports of one
// emulated machine at once, each line taking a chip after another (the chip changed in the
// socket as an operator would, between two runs on the port), all with one --serial file and
// one --journal. The figure is chips per hour from the first start to the last end; the aim
// is N lines at 0.9 N times one line's rate or better.
#include "bench/production_line.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "buffer/record_writer.h"
#include "ppdev/socket_change.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using WallClock = std::chrono::steady_clock;

constexpr int MostLines = 3;
constexpr int ChipBytes = 2048;
constexpr size_t SerialAddress = 0x7FE;  // two bytes, big-endian, which the file leaves free
constexpr uint64_t FirstNumber = 1000;
constexpr double Aim = 0.9;

struct LineFigures {
  int chips = 0;
  double seconds = 0;
  bool right = true;
  std::string problem;  // the first thing that was wrong
};

std::string ReadAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<uint8_t> Image() {
  std::vector<uint8_t> bytes(SerialAddress);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
  return bytes;
}

// The environment of each z8prog: this one's, with the emulated device preloaded and the
// machine of three ports with an adapter on each.
std::vector<std::string> Environment(const std::string& library, const fs::path& state) {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string text = *variable;
    if (text.rfind("LD_PRELOAD=", 0) != 0 && text.rfind("Z8PPDEV_", 0) != 0)
      variables.push_back(text);
  }
  variables.push_back("LD_PRELOAD=" + library);
  variables.push_back("Z8PPDEV_SIM=--sim-ports 3 --sim-adapter 1,2,3");
  variables.push_back("Z8PPDEV_STATE=" + state.string());
  return variables;
}

pid_t Start(const std::string& program, const std::vector<std::string>& args,
            const std::vector<std::string>& environment, const fs::path& err) {
  std::vector<std::string> command = {program};
  command.insert(command.end(), args.begin(), args.end());
  std::vector<char*> argv, envp;
  for (std::string& arg : command) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = environment;
  for (std::string& variable : env) envp.push_back(variable.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// `lines` lines of `chips` chips each, at once, in `folder`.
LineFigures RunLines(const std::string& program, const std::string& library, int lines, int chips,
                     const fs::path& folder) {
  LineFigures figures;
  const fs::path state = folder / "machine", serial = folder / "serial",
                 journal = folder / "journal.jsonl", input = folder / "image.hex";
  const std::vector<uint8_t> bytes = Image();
  std::ofstream(input) << IntelHexText(bytes, 0);
  std::ofstream(serial) << FirstNumber << '\n';
  const std::vector<std::string> environment = Environment(library, state);
  auto fail = [&](const std::string& problem) {
    if (figures.right) figures.problem = problem;
    figures.right = false;
  };

  std::map<pid_t, int> running;  // pid: port, 0 to 2
  std::array<int, MostLines> started{};
  auto start = [&](int port) {
    const std::vector<std::string> args = {
        "auto", input.string(), "--port", "LPT" + std::to_string(port + 1), "--serial",
        "7FE:2:" + serial.string(), "--journal", journal.string(), "--quiet"};
    const pid_t pid = Start(program, args, environment, folder / ("err" + std::to_string(port)));
    if (pid < 0) return fail("z8prog could not be started");
    running[pid] = port;
    ++started[static_cast<size_t>(port)];
  };
  const auto began = WallClock::now();
  for (int port = 0; port < lines; ++port) start(port);
  std::set<uint64_t> numbers;
  while (!running.empty()) {
    int waitStatus = 0;
    const pid_t pid = waitpid(-1, &waitStatus, 0);
    if (pid < 0) break;
    const auto found = running.find(pid);
    if (found == running.end()) continue;
    const int port = found->second;
    running.erase(found);
    if (!WIFEXITED(waitStatus) || WEXITSTATUS(waitStatus) != 0)
      fail("LPT" + std::to_string(port + 1) + ": " +
           ReadAll(folder / ("err" + std::to_string(port))));
    std::vector<uint8_t> taken;
    if (!ChangeChip(state.string(), port, taken) || taken.size() != ChipBytes) {
      fail("the chip could not be changed on LPT" + std::to_string(port + 1));
    } else {
      ++figures.chips;
      const uint64_t number = uint64_t{taken[SerialAddress]} << 8 | taken[SerialAddress + 1];
      if (!std::equal(bytes.begin(), bytes.end(), taken.begin()) || !numbers.insert(number).second)
        fail("a chip on LPT" + std::to_string(port + 1) + " came out wrong");
    }
    if (started[static_cast<size_t>(port)] < chips) start(port);
  }
  figures.seconds = std::chrono::duration<double>(WallClock::now() - began).count();
  std::istringstream journalLines(ReadAll(journal));
  int journalled = 0;
  for (std::string line; std::getline(journalLines, line);)
    journalled += line.find("\"result\":\"ok\"") != std::string::npos;
  if (journalled != lines * chips) fail("the journal holds " + std::to_string(journalled) + " good chips");
  if (numbers.size() != static_cast<size_t>(lines * chips) ||
      (!numbers.empty() && *numbers.rbegin() != FirstNumber + numbers.size() - 1))
    fail("the serial numbers are not one each");
  return figures;
}

}  // namespace

int RunLineBench(const char* self, int chips) {
  std::error_code error;
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  const fs::path folder = (error ? fs::path(self) : exe).parent_path();
  const std::string program = (folder / "z8prog").string(), library = (folder / "libz8ppdev.so").string();
  for (const std::string& needed : {program, library}) {
    if (!fs::exists(needed)) {
      std::fprintf(stderr, "z8bench: %s is missing; build the targets z8prog and z8ppdev\n",
                   needed.c_str());
      return 1;
    }
  }
  std::printf("Production line: N z8prog auto processes at once, one per adapter of one emulated\n"
              "machine (real path), one serial file and one journal; %d whole chip%s per line.\n",
              chips, chips == 1 ? "" : "s");
  std::printf("%5s %6s %9s %11s %16s\n", "lines", "chips", "wall s", "chips/hour", "of N x one line");
  std::fflush(stdout);
  bool right = true;
  double one = 0;
  for (int lines = 1; lines <= MostLines; ++lines) {
    char name[] = "/tmp/z8bench-line-XXXXXX";
    if (mkdtemp(name) == nullptr) {
      std::perror("z8bench: a temporary folder");
      return 1;
    }
    const LineFigures figures = RunLines(program, library, lines, chips, name);
    fs::remove_all(name, error);
    const double perHour = figures.chips * 3600.0 / figures.seconds;
    if (lines == 1) one = perHour;
    const double share = perHour / (lines * one);
    std::printf("%5d %6d %9.1f %11.0f %16.2f", lines, figures.chips, figures.seconds, perHour, share);
    if (lines > 1) std::printf("   aim %.1f: %s", Aim, share >= Aim ? "met" : "NOT MET");
    std::printf("\n");
    std::fflush(stdout);
    if (!figures.right) std::fprintf(stderr, "z8bench: %s\n", figures.problem.c_str());
    right = right && figures.right;
  }
  std::printf("results: %s\n", right ? "right" : "WRONG");
  return right ? 0 : 1;
}
