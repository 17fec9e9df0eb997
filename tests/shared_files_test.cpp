// Files that several users share, as two stations' users in group lp share them in a group
// folder or a sticky one: no other user stalls a run through the journal's lock, hangs it or
// reads it through the write-back's temporaries, takes away a file's owner, group or mode,
// or is kept from the serial counter. The users are nobody and daemon, each given the group
// lp for the run (nothing on the system is changed); the tests need root to switch to them.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tests/batch_fixture.h"
#include "tests/child_process.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

struct User {
  uid_t uid = 0;
  gid_t gid = 0;
  std::string name;
};

struct Users {
  User first, second;  // nobody, daemon
  gid_t lp = 0;
};
Users users;

// In a child, before it starts the program or does its part: becomes `user` with the group
// lp, under the umask most users have.
void Become(const User& user) {
  const gid_t groups[] = {users.lp};
  if (setgroups(1, groups) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0) _exit(125);
  umask(022);
}

// The image programmed: 16 bytes, the serial number's two bytes at 0018h.
const std::string Image = batch_test::HexFile(batch_test::Pattern(16));

std::optional<User> UserNamed(const char* name) {
  const passwd* entry = getpwnam(name);
  if (entry == nullptr) return std::nullopt;
  return User{entry->pw_uid, entry->pw_gid, name};
}

class SharedFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0)
      GTEST_SKIP() << "running as two other users needs root (.ci/run runs this suite as root)";
    // Each looked up on its own: the entries share one static buffer.
    const std::optional<User> nobody = UserNamed("nobody"), daemon = UserNamed("daemon");
    const group* lp = getgrnam("lp");
    if (!nobody || !daemon || lp == nullptr)
      GTEST_SKIP() << "there is no user nobody, no user daemon or no group lp";
    users = {*nobody, *daemon, lp->gr_gid};
  }
  void TearDown() override {
    if (!folder_.empty()) fs::remove_all(folder_);
  }

  // The shared folder: a group folder (lp, set-group-id, 2775) or a sticky one (1777).
  const std::string& MakeFolder(bool group) {
    folder_ = TemporaryPath(group ? "group-folder" : "sticky-folder");
    fs::create_directory(folder_);
    if (chown(folder_.c_str(), 0, group ? users.lp : 0) != 0) ADD_FAILURE() << "chown";
    chmod(folder_.c_str(), group ? 02775 : 01777);
    return folder_;
  }
  std::string In(const std::string& name) const { return folder_ + "/" + name; }

  // A file made as `owner` would have made it.
  void Make(const std::string& name, std::string_view content, const User& owner, gid_t group,
            mode_t mode) const {
    WriteWholeFile(In(name), content);
    if (chown(In(name).c_str(), owner.uid, group) != 0) ADD_FAILURE() << "chown " << name;
    chmod(In(name).c_str(), mode);
  }

  // The program as `user`; `prepare` runs in its process first (still as root). A run that
  // has not ended after a minute is a hang: it is killed and fails the test.
  ProcessRun Run(const User& user, const std::vector<std::string>& args,
                 const std::function<void()>& prepare = {}) const {
    std::vector<std::string> command = {Z8PROG_BINARY};
    command.insert(command.end(), args.begin(), args.end());
    const ChildStreams streams{"/dev/null", TemporaryPath("out"), TemporaryPath("err")};
    const pid_t child = StartChild(command, streams, [&] {
      if (prepare) prepare();
      Become(user);
    });
    int waitStatus = 0;
    for (int waited = 0; waitpid(child, &waitStatus, WNOHANG) == 0; ++waited) {
      if (waited == 60000) {
        kill(child, SIGKILL);
        waitpid(child, &waitStatus, 0);
        ADD_FAILURE() << "the run hung: " << ReadWholeFile(streams.err);
        break;
      }
      usleep(1000);
    }
    ProcessRun run{EndStatus(waitStatus), ReadWholeFile(streams.out), ReadWholeFile(streams.err)};
    fs::remove(streams.out);
    fs::remove(streams.err);
    return run;
  }

  // Programs the image and the counter's number into the chip file, both in the folder.
  std::vector<std::string> Program() const {
    return {"program", In("image.hex"), "--range",  "0-1F", "--sim", "--sim-chip",
            In("chip.bin"), "--serial", "18:2:" + In("serial")};
  }

  std::string folder_;
};

// A process of `user` holding LOCK_EX on `path` through a read-only descriptor until it is
// let go (destroyed).
class LockHolder {
 public:
  LockHolder(const User& user, const std::string& path) {
    int ready[2], hold[2];
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(hold, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(hold[1]);
      Become(user);
      const int handle = open(path.c_str(), O_RDONLY);
      if (handle < 0 || flock(handle, LOCK_EX) != 0) _exit(1);
      char c = 'k';
      if (write(ready[1], &c, 1) != 1) _exit(1);
      while (read(hold[0], &c, 1) > 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(hold[0]);
    release_ = hold[1];
    char c = 0;
    locked_ = read(ready[0], &c, 1) == 1;
    close(ready[0]);
  }
  ~LockHolder() {
    if (release_ >= 0) close(release_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  bool Locked() const { return locked_; }
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool locked_ = false;
};

// A journal is made 0640 (its group: the folder's). A reader of it holding its lock stalls no
// one: after a second the holder is named, at the limit (shortened here through
// Z8PROG_LOCK_WAIT) the run gives up with 4 and the whole record on standard error, and the
// journal is as it was.
TEST_F(SharedFilesTest, AReaderHoldingTheJournalsLockIsNamedAndWaitedForOnlyToTheLimit) {
  MakeFolder(true);
  const std::string journal = In("journal");
  const std::vector<std::string> identify = {"identify", "--sim", "--journal", journal};
  ASSERT_EQ(Run(users.first, identify).status, 0);
  struct stat made {};
  ASSERT_EQ(stat(journal.c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 07777, 0640u);
  EXPECT_EQ(made.st_uid, users.first.uid);
  EXPECT_EQ(made.st_gid, users.lp);
  const std::string before = ReadWholeFile(journal);

  const LockHolder holder(users.second, journal);
  ASSERT_TRUE(holder.Locked());
  const ProcessRun run =
      Run(users.first, identify, [] { setenv("Z8PROG_LOCK_WAIT", "1.5", 1); });
  EXPECT_EQ(run.status, 4) << run.err;
  EXPECT_EQ(run.out.rfind("identify: ok, ", 0), 0u) << run.out;
  const std::string named = "z8prog: --journal " + journal + ": locked by process " +
                            std::to_string(holder.Pid()) + " (z8tests, user daemon)";
  EXPECT_NE(run.err.find(named + "; the record waits (at most 1.5 s)\n"), std::string::npos)
      << run.err;
  const std::string gaveUp = named + " for 1.5 s; this record was not written to it: ";
  const size_t at = run.err.find(gaveUp);
  ASSERT_NE(at, std::string::npos) << run.err;
  const std::string record = run.err.substr(at + gaveUp.size());
  const Json entry = Json::parse(record.substr(0, record.find('\n')));
  EXPECT_EQ(entry["command"], "identify");
  EXPECT_EQ(entry["result"], "ok");
  EXPECT_EQ(ReadWholeFile(journal), before);
}

// A reader holding the counter's lock is named and waited for to the limit the same way; the
// run then ends with 4 before the chip, no number taken.
TEST_F(SharedFilesTest, AReaderHoldingTheCountersLockKeepsNoRunWaitingPastTheLimit) {
  MakeFolder(true);
  const std::string blank(2048, '\xFF');
  Make("image.hex", Image, users.first, users.lp, 0644);
  Make("chip.bin", blank, users.first, users.lp, 0660);
  Make("serial", "9\n", users.first, users.lp, 0664);
  Make("serial.lock", "", users.first, users.lp, 0664);
  const LockHolder holder(users.second, In("serial.lock"));
  ASSERT_TRUE(holder.Locked());
  const ProcessRun run =
      Run(users.first, Program(), [] { setenv("Z8PROG_LOCK_WAIT", "1.2", 1); });
  EXPECT_EQ(run.status, 4) << run.err;
  const std::string named = In("serial.lock") + ": locked by process " +
                            std::to_string(holder.Pid()) + " (z8tests, user daemon)";
  EXPECT_NE(run.err.find("z8prog: --serial " + named + "; the serial number waits (at most 1.2 s)\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("z8prog: --serial " + named + " for 1.2 s; no number was taken\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(ReadWholeFile(In("serial")), "9\n");
  EXPECT_EQ(ReadWholeFile(In("chip.bin")), blank);
}

// Inotify as another user: every temporary file made in `folder` is tried for reading.
class TemporaryReader {
 public:
  TemporaryReader(const User& user, const std::string& folder) {
    int ready[2], stop[2], result[2];
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(stop, O_CLOEXEC) != 0 ||
        pipe2(result, O_CLOEXEC) != 0)
      return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(stop[1]);
      close(result[0]);
      Become(user);
      const int watch = inotify_init1(0);
      const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
      if (watch < 0 || dir < 0 || inotify_add_watch(watch, folder.c_str(), IN_CREATE) < 0) _exit(1);
      char c = 'r';
      if (write(ready[1], &c, 1) != 1) _exit(1);
      int read = 0;
      for (;;) {
        struct pollfd waits[2] = {{watch, POLLIN, 0}, {stop[0], POLLIN, 0}};
        poll(waits, 2, -1);
        if (waits[1].revents != 0) break;
        alignas(struct inotify_event) char events[4096];
        const ssize_t got = ::read(watch, events, sizeof events);
        for (ssize_t at = 0; at < got;) {
          const auto* event = reinterpret_cast<const struct inotify_event*>(events + at);
          at += static_cast<ssize_t>(sizeof *event + event->len);
          if (event->len == 0 || std::strstr(event->name, ".z8tmp-") == nullptr) continue;
          const int file = openat(dir, event->name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
          struct stat info {};
          if (file >= 0 && fstat(file, &info) == 0 && S_ISREG(info.st_mode)) ++read;
          if (file >= 0) close(file);
        }
      }
      if (write(result[1], &read, sizeof read) != sizeof read) _exit(1);
      _exit(0);
    }
    close(ready[1]);
    close(stop[0]);
    close(result[1]);
    stop_ = stop[1];
    result_ = result[0];
    char c = 0;
    watching_ = ::read(ready[0], &c, 1) == 1;
    close(ready[0]);
  }
  // Ends the watch: how many temporaries could be opened.
  int Opened() {
    close(stop_);
    int opened = -1;
    if (::read(result_, &opened, sizeof opened) != sizeof opened) opened = -1;
    close(result_);
    waitpid(pid_, nullptr, 0);
    return opened;
  }
  bool Watching() const { return watching_; }

 private:
  pid_t pid_ = -1;
  int stop_ = -1, result_ = -1;
  bool watching_ = false;
};

// In a sticky folder another user's FIFOs at the names the temporaries once had (the file's
// name and the writer's pid) hang nothing, and a temporary standing in for a file of mode
// 0600 is read by no one else; a FIFO or a link at the counter's lock name is refused before
// the chip is touched.
TEST_F(SharedFilesTest, NoOtherUsersFileAtTheWritersNamesHangsOrReadsTheWriteBack) {
  MakeFolder(false);
  const std::string blank(2048, '\xFF');
  struct Case {
    const char* planted;  // at FILE.lock: "" none, "fifo" or "link"
    int status;
    const char* message;
  };
  for (const Case c : {Case{"", 0, ""}, Case{"fifo", 4, ": is not a regular file"},
                       Case{"link", 4, ": is a symbolic link, not a lock file"}}) {
    Make("image.hex", Image, users.first, users.first.gid, 0600);
    Make("chip.bin", blank, users.first, users.first.gid, 0600);
    Make("chip.bin.options", "protect=0\nlownoise=0\n", users.first, users.first.gid, 0600);
    Make("serial", "7\n", users.first, users.first.gid, 0600);
    const std::string lock = In("serial.lock");
    if (std::string(c.planted) == "fifo") {
      ASSERT_EQ(mkfifo(lock.c_str(), 0666), 0);
    }
    if (std::string(c.planted) == "link") fs::create_symlink(In("elsewhere"), lock);
    if (*c.planted != '\0') {
      ASSERT_EQ(lchown(lock.c_str(), users.second.uid, users.second.gid), 0);
    }
    std::vector<std::string> fifos;
    const auto plant = [&] {
      for (const char* name : {"chip.bin", "chip.bin.options", "serial"}) {
        char path[4200];
        std::snprintf(path, sizeof path, "%s/%s.z8tmp-%d", folder_.c_str(), name, getpid());
        char hidden[4200];
        std::snprintf(hidden, sizeof hidden, "%s/.%s.z8tmp-%d-1", folder_.c_str(), name, getpid());
        for (const char* fifo : {path, hidden})
          if (mkfifo(fifo, 0666) != 0 || chown(fifo, users.second.uid, users.second.gid) != 0)
            _exit(124);
      }
    };
    TemporaryReader reader(users.second, folder_);
    ASSERT_TRUE(reader.Watching());
    const ProcessRun run = Run(users.first, Program(), plant);
    EXPECT_EQ(reader.Opened(), 0) << c.planted;
    EXPECT_EQ(run.status, c.status) << c.planted << ": " << run.err;
    if (c.status == 0) {
      EXPECT_EQ(ReadWholeFile(In("serial")), "8\n");
      EXPECT_NE(ReadWholeFile(In("chip.bin")), blank);
    } else {
      EXPECT_EQ(run.err, "z8prog: --serial " + lock + c.message + "\n");
      EXPECT_EQ(ReadWholeFile(In("chip.bin")), blank);
      EXPECT_EQ(ReadWholeFile(In("serial")), "7\n");
    }
    int fifosLeft = 0;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      const std::string name = entry.path().filename().string();
      if (name.find(".z8tmp-") == std::string::npos) continue;
      EXPECT_TRUE(entry.is_fifo()) << name << " was left behind";
      fifosLeft += entry.is_fifo();
    }
    EXPECT_EQ(fifosLeft, 6) << c.planted;
    for (const auto& entry : fs::directory_iterator(folder_)) fs::remove(entry.path());
  }
}

struct Owned {
  uid_t uid;
  gid_t gid;
  mode_t mode;
  bool operator==(const Owned&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Owned& o) {
  return out << o.uid << ":" << o.gid << " " << std::oct << o.mode << std::dec;
}
Owned OwnedOf(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return {0, 0, 0};
  return {info.st_uid, info.st_gid, info.st_mode & 07777};
}

// In a group folder the chip file (0660), its options and the counter (0664) keep their owner,
// group and mode whichever member writes them, and every member of lp uses the counter:
// its lock is made with the counter's mode and group, and taken through a read-only open.
TEST_F(SharedFilesTest, MembersOfTheGroupShareTheCounterAndKeepOwnersAndModes) {
  MakeFolder(true);
  Make("image.hex", Image, users.first, users.lp, 0644);
  Make("chip.bin", std::string(2048, '\xFF'), users.first, users.lp, 0660);
  Make("chip.bin.options", "protect=0\nlownoise=0\n", users.first, users.lp, 0660);
  Make("serial", "5\n", users.first, users.lp, 0664);
  const Owned chip{users.first.uid, users.lp, 0660}, counter{users.first.uid, users.lp, 0664};
  int next = 5;
  for (const User* user : {&users.second, &users.first, &users.second}) {
    WriteWholeFile(In("chip.bin"), std::string(2048, '\xFF'));  // a new chip, the file kept
    const ProcessRun run = Run(*user, Program());
    ASSERT_EQ(run.status, 0) << user->name << ": " << run.err;
    EXPECT_NE(run.out.find(", serial " + std::to_string(next) + ", "), std::string::npos) << run.out;
    EXPECT_EQ(ReadWholeFile(In("serial")), std::to_string(++next) + "\n") << user->name;
    EXPECT_EQ(OwnedOf(In("chip.bin")), chip) << user->name;
    EXPECT_EQ(OwnedOf(In("chip.bin.options")), chip) << user->name;
    EXPECT_EQ(OwnedOf(In("serial")), counter) << user->name;
    EXPECT_EQ(OwnedOf(In("serial.lock")).mode, 0664u) << user->name;
    EXPECT_EQ(OwnedOf(In("serial.lock")).gid, users.lp) << user->name;
  }
}

// Stations that reach one counter through symbolic links (one relative, one absolute) share
// it: the number is written where the links point, the links stay, the lock is beside the
// counter itself, and runs through both at once never hand out the same number.
TEST_F(SharedFilesTest, ACounterBehindLinksIsSharedThroughThem) {
  MakeFolder(true);
  for (const char* sub : {"real", "a", "b"}) {
    fs::create_directory(In(sub));
    chmod(In(sub).c_str(), 02775);
  }
  Make("image.hex", Image, users.first, users.lp, 0644);
  Make("real/serial", "100\n", users.first, users.lp, 0664);
  fs::create_symlink("../real/serial", In("a/serial"));
  fs::create_symlink(In("real/serial"), In("b/serial"));
  std::vector<int> numbers;
  for (int round = 0; round < 3; ++round) {
    std::vector<pid_t> children;
    std::vector<ChildStreams> streams;
    for (const char* station : {"a", "b"}) {
      std::vector<std::string> command = {Z8PROG_BINARY, "program", In("image.hex"), "--range",
                                          "0-1F", "--sim", "--serial",
                                          "18:2:" + In(std::string(station) + "/serial")};
      streams.push_back({"/dev/null", TemporaryPath("out"), TemporaryPath("err")});
      children.push_back(StartChild(command, streams.back(),
                                    [user = station[0] == 'a' ? users.first : users.second] {
                                      Become(user);
                                    }));
    }
    for (size_t i = 0; i < children.size(); ++i) {
      EXPECT_EQ(WaitForChild(children[i]), 0) << ReadWholeFile(streams[i].err);
      const std::string out = ReadWholeFile(streams[i].out);
      const size_t at = out.find(", serial ");
      ASSERT_NE(at, std::string::npos) << out;
      numbers.push_back(std::stoi(out.substr(at + 9)));
    }
  }
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(numbers, (std::vector<int>{100, 101, 102, 103, 104, 105}));
  EXPECT_EQ(ReadWholeFile(In("real/serial")), "106\n");
  EXPECT_TRUE(fs::is_symlink(In("a/serial")));
  EXPECT_TRUE(fs::is_symlink(In("b/serial")));
  EXPECT_TRUE(fs::exists(In("real/serial.lock")));
  EXPECT_FALSE(fs::exists(In("a/serial.lock")));
  EXPECT_FALSE(fs::exists(In("b/serial.lock")));
}

}  // namespace
