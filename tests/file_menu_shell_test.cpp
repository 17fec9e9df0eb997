// The shell's hand-over: what the screen holds while the command interpreter runs, and
// where the interpreter reads its commands from in a headless run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <string>

#include "app/dos_shell.h"
#include "tests/test_program.h"
#include "platform/pc/backend.h"
#include "platform/pc/console.h"
#include "platform/pc/shell.h"
#include "platform/pc/video.h"
#include "tests/headless_run.h"

namespace {

// What the screen and console were when the interpreter was started.
struct ShellView {
  bool ran = false;
  VideoCells cells{};
  WindowRect window{};
  ScreenPoint cursor{};
};

class WatchingBackend final : public Backend {
 public:
  explicit WatchingBackend(ShellView& view) : view_(view) {}
  uint8_t ReadKeyByte() override { return 27; }
  void Wait(uint16_t) override {}
  Microseconds Now() override { return Microseconds{0}; }
  void Bell() override {}
  void RunShell() override {
    view_.ran = true;
    const auto cells = VideoMemory(ColourTextSegment);
    std::copy(cells.begin(), cells.end(), view_.cells.begin());
    view_.window = CurrentWindow();
    view_.cursor = CursorScreenPosition();
  }

 private:
  ShellView& view_;
};

// The interpreter gets a cleared grey-on-black screen with the way back on its first line and
// the cursor below it, whatever window and colours were in force.
TEST(DosShell, HandsOverAClearedScreenWithTheWayBack) {
  ShellView view;
  ResetProgramState();
  PcSetup setup;
  setup.backend = std::make_unique<WatchingBackend>(view);
  InstallPc(std::move(setup));
  auto cells = VideoMemory(ColourTextSegment);
  std::fill(cells.begin(), cells.end(), MakeCell('x', 0x4E));
  SetWindow(10, 5, 60, 20);
  SetTextAttr(0x5A);

  DosShell();

  ASSERT_TRUE(view.ran);
  const std::string wayBack = "Exit Return to KV640...";
  for (int i = 0; i < ScreenCells; ++i) {
    const char expected =
        i < static_cast<int>(wayBack.size()) ? wayBack[static_cast<size_t>(i)] : ' ';
    ASSERT_EQ(CellCharacter(view.cells[i]), expected) << "cell " << i;
    ASSERT_EQ(CellAttribute(view.cells[i]), 0x07) << "cell " << i;
  }
  EXPECT_EQ(view.window.x1, 1);
  EXPECT_EQ(view.window.y1, 1);
  EXPECT_EQ(view.window.x2, 80);
  EXPECT_EQ(view.window.y2, 25);
  EXPECT_EQ(view.cursor.column, 0);
  EXPECT_EQ(view.cursor.row, 1);
  InstallPc(PcSetup{});
}

// Runs the login shell with `commands` waiting on the program's standard input; true when
// the shell carried them out.
bool ShellRanCommands(bool nullInput) {
  const std::string marker = TemporaryPath("shell-ran");
  const std::string commands = "echo ran > '" + marker + "'\nexit\n";
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return false;
  const bool written =
      write(pipeEnds[1], commands.data(), commands.size()) == static_cast<ssize_t>(commands.size());
  close(pipeEnds[1]);
  const int savedInput = dup(STDIN_FILENO);
  dup2(pipeEnds[0], STDIN_FILENO);
  close(pipeEnds[0]);
  if (written) RunUserShell(nullInput);
  dup2(savedInput, STDIN_FILENO);
  close(savedInput);
  const bool ran = access(marker.c_str(), F_OK) == 0;
  unlink(marker.c_str());
  return ran;
}

// The shell is the login shell of the password database, whatever SHELL names. A headless
// run's shell reads the null device, so it never takes the key script or any other input of
// the program; a terminal run's shell reads the program's input.
TEST(UserShell, LoginShellReadingTheNullDeviceWhenHeadless) {
  const std::string script = TemporaryPath("not-the-shell");
  const std::string scriptRan = TemporaryPath("not-the-shell-ran");
  WriteWholeFile(script, "#!/bin/sh\necho ran > '" + scriptRan + "'\n");
  chmod(script.c_str(), 0700);
  const char* shell = std::getenv("SHELL");
  const std::string savedShell = shell != nullptr ? shell : "";
  setenv("SHELL", script.c_str(), 1);
  const bool ran = ShellRanCommands(false);
  if (shell != nullptr) setenv("SHELL", savedShell.c_str(), 1); else unsetenv("SHELL");
  EXPECT_NE(access(scriptRan.c_str(), F_OK), 0) << "the shell was taken from SHELL";
  unlink(scriptRan.c_str());
  unlink(script.c_str());

  if (!ran) GTEST_SKIP() << "the login shell takes no commands from its input";
  EXPECT_FALSE(ShellRanCommands(true));
}

}  // namespace
