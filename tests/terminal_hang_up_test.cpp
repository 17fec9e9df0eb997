// A terminal closed under the program without a SIGHUP reaching it (its session's leader
// ignores the hang-up, as a shell that started it in the background may; or the File menu's
// shell held the terminal's foreground) ends the run as SIGHUP does: status 129, the chip
// written back. Without this, every read gives nothing at once and the program spins.
#include <gtest/gtest.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/select.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "tests/headless_run.h"

namespace {

// The processes `pid` has started.
std::string Children(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::string children;
  std::getline(file, children);
  return children;
}

// Whether the user's login shell is one that stays at its prompt (the File menu runs it).
bool LoginShellStays() {
  const passwd* entry = getpwuid(getuid());
  if (entry == nullptr || entry->pw_shell == nullptr) return false;
  const std::string shell = std::filesystem::path(entry->pw_shell).filename();
  return shell == "bash" || shell == "sh" || shell == "dash" || shell == "zsh";
}

struct Case {
  const char* name;
  const char* keys;  // typed once the screen is up
  bool inShell;      // the File menu's shell runs when the terminal goes
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class TerminalHangUp : public ::testing::TestWithParam<Case> {};

TEST_P(TerminalHangUp, EndsTheRunAsSighup) {
  const Case& c = GetParam();
  if (c.inShell && !LoginShellStays())
    GTEST_SKIP() << "this user's login shell is no interactive shell the File menu could run";
  const std::string chip = TemporaryPath("chip.bin");
  const std::string status = TemporaryPath("status");
  struct winsize size {};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const pid_t leader = forkpty(&master, nullptr, nullptr, &size);
  ASSERT_GE(leader, 0);
  if (leader == 0) {
    setenv("TERM", "xterm", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    // The session's leader stays through the hang-up and takes it for itself.
    execl("/bin/sh", "sh", "-c", "trap '' HUP; \"$0\" --sim --sim-chip \"$1\"; echo $? > \"$2\"",
          Z8PROG_BINARY, chip.c_str(), status.c_str(), nullptr);
    _exit(127);
  }
  std::string shown;
  char block[4096];
  const auto readUntil = [&](const auto& done) {
    while (!done()) {
      const ssize_t got = read(master, block, sizeof block);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      shown.append(block, static_cast<size_t>(got));
    }
    return true;
  };
  ASSERT_TRUE(readUntil([&] { return shown.find("Programmer") != std::string::npos; })) << shown;
  const std::string keys = c.keys;
  ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  if (c.inShell) {
    // The program (the leader's child) has started the shell.
    // (Read on meanwhile, so that the terminal never fills; a minute at most.)
    pid_t program = 0;
    for (int waited = 0; waited < 60000 && (program == 0 || Children(program).empty()); ++waited) {
      program = static_cast<pid_t>(std::atoi(Children(leader).c_str()));
      struct timeval pause {0, 1000};
      fd_set ready;
      FD_ZERO(&ready);
      FD_SET(master, &ready);
      if (select(master + 1, &ready, nullptr, nullptr, &pause) > 0 &&
          read(master, block, sizeof block) <= 0)
        break;
    }
    ASSERT_FALSE(Children(program).empty()) << "the shell never started";
  }
  close(master);
  int waitStatus = 0;
  for (int waited = 0; waitpid(leader, &waitStatus, WNOHANG) == 0; ++waited) {
    if (waited == 60000) {
      kill(-leader, SIGKILL);
      waitpid(leader, &waitStatus, 0);
      FAIL() << "the program did not end when its terminal hung up";
    }
    usleep(1000);
  }
  EXPECT_EQ(ReadWholeFile(status), "129\n");
  EXPECT_EQ(ReadWholeFile(chip).size(), 2048u) << "the chip was not written back";
  for (const std::string& path : {chip, chip + ".options", status}) std::filesystem::remove(path);
}

INSTANTIATE_TEST_SUITE_P(Terminal, TerminalHangUp,
                         ::testing::Values(Case{"AtTheMainScreen", "", false},
                                           // File menu, Shell
                                           Case{"InTheShell", "\x1bOC\r\x1bOB\x1bOB\x1bOB\r", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
