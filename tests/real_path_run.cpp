#include "tests/real_path_run.h"

#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/child_process.h"
#include "tests/headless_run.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Snapshots(const std::string& text) {
  std::vector<std::string> screens;
  const std::vector<std::string> lines = SplitLines(text);
  for (size_t i = 0; i + 25 <= lines.size(); i += 25) {
    std::string screen;
    for (size_t j = i; j < i + 25; ++j) screen += lines[j] + "\n";
    screens.push_back(screen);
  }
  return screens;
}

// No quoting is added, so a space inside a word cannot be told from a separator: {"--sim-ports",
// "2"} becomes "--sim-ports 2".
std::string Join(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// A folder for one run's files; open to everyone when another user runs the program.
struct RunFolder {
  explicit RunFolder(bool shared) {
    std::string pattern = (fs::temp_directory_path() / "z8realpath-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place and creates the folder for its owner alone, hence the
    // chmod for a run under another user.
    path = mkdtemp(pattern.data()) != nullptr ? pattern : "";
    if (shared && !path.empty()) chmod(path.c_str(), 0777);
  }
  ~RunFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
  std::string File(const char* name) const { return path + "/" + name; }
  std::string path;
};

struct Spawn {
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;
  std::optional<RunAs> user;
  long fileSizeLimit = 0;
};

}  // namespace

// Owns the folder, so the files last only as long as the shared pointer is held: Collect must have
// read them before the last owner lets go.
struct StartedRun {
  explicit StartedRun(bool shared) : folder(shared) {}
  RunFolder folder;
  pid_t child = -1;
};

namespace {

std::shared_ptr<StartedRun> Start(std::string_view keys, const Spawn& spawn, bool device) {
  auto started = std::make_shared<StartedRun>(spawn.user.has_value());
  const RunFolder& folder = started->folder;
  std::string binary = Z8PROG_BINARY;
  std::string library = Z8PPDEV_LIBRARY;
  if (spawn.user) {
    // Another user may not reach the build folder; the same files, copied where it can.
    for (std::string* file : {&binary, &library}) {
      const std::string copy = folder.File(fs::path(*file).filename().c_str());
      fs::copy_file(*file, copy);
      chmod(copy.c_str(), 0755);
      *file = copy;
    }
  }
  std::vector<std::string> args = {binary};
  args.insert(args.end(), spawn.args.begin(), spawn.args.end());
  const std::string keysFile = folder.File("keys"), screenFile = folder.File("screen"),
                    traceFile = folder.File("trace"), deviceFile = folder.File("device"),
                    outFile = folder.File("out"), errFile = folder.File("err");
  args.insert(args.end(), {"--trace", traceFile});
  if (!keys.empty()) {
    WriteWholeFile(keysFile, keys);
    args.insert(args.end(), {"--keys", keysFile, "--screen", screenFile});
  }
  started->child = StartChild(args, {"/dev/null", outFile, errFile}, [&] {
    // These come first because the default trace path below does not overwrite: a Z8PPDEV_TRACE
    // given by the setup has to be in place by then.
    for (const auto& [name, value] : spawn.env) setenv(name.c_str(), value.c_str(), 1);
    if (device) {
      PreloadIntoProgram(library);
      setenv("Z8PPDEV_TRACE", deviceFile.c_str(), 0);  // unless the runs share one
    }
    if (spawn.fileSizeLimit > 0) {
      // Soft and hard limit are the same, and the limit holds for each file the run writes, its
      // --trace and standard error included.
      const rlimit limit{static_cast<rlim_t>(spawn.fileSizeLimit),
                         static_cast<rlim_t>(spawn.fileSizeLimit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(124);
    }
    // Groups, then gid, then uid: once setuid has given up root, the process may no longer change
    // the other two. Clearing the supplementary groups keeps root's own memberships from granting
    // access to the ports.
    if (spawn.user && (setgroups(0, nullptr) != 0 || setgid(spawn.user->gid) != 0 ||
                       setuid(spawn.user->uid) != 0))
      _exit(125);
  });
  return started;
}

PathRun Collect(StartedRun& started) {
  const RunFolder& folder = started.folder;
  PathRun run;
  run.status = WaitForChild(started.child);
  run.out = ReadWholeFile(folder.File("out"));
  run.err = ReadWholeFile(folder.File("err"));
  run.trace = SplitLines(ReadWholeFile(folder.File("trace")));
  run.deviceTrace = SplitLines(ReadWholeFile(folder.File("device")));
  run.screens = Snapshots(ReadWholeFile(folder.File("screen")));
  return run;
}

PathRun Run(std::string_view keys, const Spawn& spawn, bool device) {
  const std::shared_ptr<StartedRun> started = Start(keys, spawn, device);
  return Collect(*started);
}

Spawn RealSpawn(const RealPathSetup& setup, const std::vector<std::string>& args) {
  Spawn spawn;
  spawn.args = args;
  if (setup.realTime) spawn.args.push_back("--real-time");
  // Both variables are set even when empty, so values inherited from the caller's environment
  // cannot leak into the run.
  spawn.env = {{"Z8PPDEV_SIM", Join(setup.sim)}, {"Z8PPDEV_FAULT", setup.faults}};
  if (!setup.state.empty()) spawn.env.emplace_back("Z8PPDEV_STATE", setup.state);
  if (!setup.deviceTrace.empty()) spawn.env.emplace_back("Z8PPDEV_TRACE", setup.deviceTrace);
  spawn.user = setup.user;
  spawn.fileSizeLimit = setup.fileSizeLimit;
  return spawn;
}

}  // namespace

PathRun RunRealPath(std::string_view keys, const RealPathSetup& setup,
                    const std::vector<std::string>& args) {
  return Run(keys, RealSpawn(setup, args), true);
}

std::shared_ptr<StartedRun> StartRealPath(std::string_view keys, const RealPathSetup& setup,
                                          const std::vector<std::string>& args) {
  return Start(keys, RealSpawn(setup, args), true);
}

pid_t RunPid(const StartedRun& run) { return run.child; }
std::string ErrorsSoFar(const StartedRun& run) { return ReadWholeFile(run.folder.File("err")); }

PathRun WaitForRun(std::shared_ptr<StartedRun> run) { return Collect(*run); }

PathRun RunSimPath(std::string_view keys, const std::vector<std::string>& sim,
                   const std::vector<std::string>& args) {
  Spawn spawn;
  spawn.args = args;
  spawn.args.push_back("--sim");
  spawn.args.insert(spawn.args.end(), sim.begin(), sim.end());
  return Run(keys, spawn, false);
}

std::vector<std::string> RegisterLines(const std::vector<std::string>& trace) {
  std::vector<std::string> lines;
  for (const std::string& line : trace)
    if (line.starts_with("out ") || line.starts_with("in ") || line.starts_with("fault "))
      lines.push_back(line);
  return lines;
}

bool IsClaimWrite(const std::string& line) {
  return line == "out 037A 0C" || line == "out 027A 0C" || line == "out 03BE 0C";
}

bool IsRestingWrite(const std::string& line) {
  for (const char* control : {"out 037A ", "out 027A ", "out 03BE "})
    if (line == std::string(control) + "08" || line == std::string(control) + "0C") return true;
  return false;
}

// Trims only the two ends; an equal write between other accesses stays. For example, "out 037A
// 0C", "in 0379", "out 037A 0C", "out 0378 55", "out 037A 08" keeps the middle three. A "pid" line
// at the front would stop the trimming at once, so a shared trace must be cut by process first.
std::vector<std::string> ProgramAccesses(std::vector<std::string> device) {
  size_t skipped = 0;
  while (skipped < device.size() && IsClaimWrite(device[skipped])) ++skipped;
  device.erase(device.begin(), device.begin() + static_cast<long>(skipped));
  while (!device.empty() && IsRestingWrite(device.back())) device.pop_back();
  return device;
}

bool HasPortAccess() {
  if (geteuid() == 0) return true;
  const struct group* group = getgrnam("lp");
  const gid_t lp = group != nullptr ? group->gr_gid : 7;  // as the device: Debian's gid of lp
  if (getegid() == lp) return true;
  // The first call, with size 0, only asks for the number of supplementary groups; the second
  // fills the list.
  std::vector<gid_t> groups(static_cast<size_t>(getgroups(0, nullptr)));
  const int count = getgroups(static_cast<int>(groups.size()), groups.data());
  for (int i = 0; i < count; ++i)
    if (groups[static_cast<size_t>(i)] == lp) return true;
  return false;
}

std::string NoPortAccessText() {
  return "this user may not open the emulated parallel ports (only root and group lp may); "
         "run the suite as root or as a member of lp to run this test";
}

// Only looks the user up; the switch itself happens in the child that Start creates, so this
// process stays root.
std::optional<RunAs> UserWithoutPortAccess(std::string& why) {
  if (geteuid() != 0) {
    why = "switching to a user without access needs root (.ci/run runs this suite as root)";
    return std::nullopt;
  }
  const struct passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) {
    why = "there is no user nobody to switch to";
    return std::nullopt;
  }
  return RunAs{nobody->pw_uid, nobody->pw_gid};
}
