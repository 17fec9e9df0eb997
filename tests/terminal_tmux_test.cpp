// The real program on a real terminal: a detached tmux pane of 80 x 25 runs z8prog --sim,
// the test reads the screen with capture-pane and types with send-keys.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/child_process.h"
#include "tests/headless_run.h"
#include "tests/trace_latches.h"

namespace {

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

bool TmuxInstalled() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

// A tmux server of the pane's own (its own socket, no user configuration) with one pane. Each
// pane gets a fresh socket, so that a test never reaches the server of the one before it, which
// may still be going down.
class TmuxPane {
 public:
  TmuxPane()
      : socket_("z8prog-test-" + std::to_string(getpid()) + "-" + std::to_string(++panes_)) {}
  ~TmuxPane() {
    Tmux("kill-server");
    if (!socketPath_.empty()) std::remove(socketPath_.c_str());
  }

  // Starts `command` in a detached session of `columns` x `rows`.
  void Start(const std::string& command, int columns, int rows) {
    Tmux("new-session -d -s z8 -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
         " " + Quoted(command));
    socketPath_ = Show("#{socket_path}");
  }
  std::string Tmux(const std::string& arguments) {
    // A UTF-8 locale for tmux and the programs in its pane, whatever the test runs under
    // (a clean machine may have none set); a test that wants another sets its own.
    return ShellOutput("LC_ALL=C.UTF-8 tmux -L " + socket_ + " -f /dev/null " + arguments +
                  " 2>/dev/null");
  }
  std::vector<std::string> Screen() { return SplitLines(Tmux("capture-pane -p -t z8")); }
  std::string Show(const std::string& format) {
    std::string value = Tmux("display-message -p -t z8 " + Quoted(format));
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }
  // Polls the pane until `ready` holds for its screen; false if it never does. The bound is
  // only there so that a broken program fails the test instead of hanging it: it is far above
  // the longest wait (a programming run of some 12 s) even on a heavily loaded machine.
  bool WaitFor(const std::function<bool(const std::vector<std::string>&)>& ready) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (std::chrono::steady_clock::now() < deadline) {
      if (ready(Screen())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ready(Screen());
  }

 private:
  static inline int panes_ = 0;
  std::string socket_;
  std::string socketPath_;
};

bool AnyLineHas(const std::vector<std::string>& screen, const std::string& text) {
  for (const std::string& line : screen)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

std::string Row(const std::vector<std::string>& screen, int row) {
  return row <= static_cast<int>(screen.size()) ? screen[row - 1] : std::string();
}

// After z8prog the pane's shell reports its exit status and the terminal modes it left.
std::string ProgramAndReport(const std::string& arguments) {
  return Quoted(Z8PROG_BINARY) + " " + arguments +
         "; echo \"status=$?\"; echo \"tty=$(stty -a | tr ' ;' '\\n\\n' | "
         "grep -xE -- '-?(icanon|echo)' | tr '\\n' ' ')\"";
}
std::string ProgramThenReport(const std::string& arguments) {
  return ProgramAndReport(arguments) + "; exec sleep 600";
}

// The report has been printed in full: its last line, "tty=" and the modes, is on the screen
// (a typed command line holds "tty=$(" instead).
bool Reported(const std::vector<std::string>& screen) {
  for (const std::string& line : screen)
    if (line.rfind("tty=", 0) == 0 && line.rfind("tty=$", 0) != 0) return true;
  return false;
}

const std::string kTitle = "                      Z8 Programmer with adapter ROLT PLUS";

// The start screen is drawn down to its bottom frame line (the terminal receives it top down).
bool StartScreenDrawn(const std::vector<std::string>& screen) {
  return Row(screen, 1) == kTitle && Row(screen, 24).find("Blank") != std::string::npos;
}

// From the start screen: File, Fill 0-7FF with 00h, then Left opens the device menu and
// Program, Program starts programming 2048 bytes of 00h (the buffer starts erased, FFh).
const std::string kFillZeroAndProgram =
    "send-keys -t z8 Right Enter Down Down Enter 0 Enter 7FF Enter 00 Enter Escape Left "
    "Down Down Down Enter Enter";

}  // namespace

TEST(TerminalTmux, StartScreenThenLeftAndEnterQuit) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  TmuxPane pane;
  pane.Start(ProgramThenReport("--sim"), 80, 25);
  ASSERT_TRUE(pane.WaitFor(StartScreenDrawn))
      << "the start screen never appeared; the pane's first row:\n" << Row(pane.Screen(), 1);

  const std::vector<std::string> screen = pane.Screen();
  ASSERT_EQ(screen.size(), 25u);
  EXPECT_EQ(Row(screen, 2).substr(0, 26), std::string(26, ' '));
  EXPECT_NE(Row(screen, 2).find("Ver 2.0"), std::string::npos) << Row(screen, 2);
  EXPECT_EQ(Row(screen, 3).substr(0, 11), "   Program ") << Row(screen, 3);
  EXPECT_NE(Row(screen, 3).find("Quit"), std::string::npos) << Row(screen, 3);
  // Code page 437 frame glyphs reach the terminal (they draw blank outside a UTF-8 locale).
  EXPECT_EQ(Row(screen, 4).substr(0, 9), "┌──") << Row(screen, 4);
  EXPECT_EQ(pane.Show("#{alternate_on}"), "1");

  // Left moves the bar from Program to Quit; Enter quits.
  pane.Tmux("send-keys -t z8 Left Enter");
  ASSERT_TRUE(pane.WaitFor(Reported))
      << "the program did not end";
  const std::vector<std::string> after = pane.Screen();
  EXPECT_TRUE(AnyLineHas(after, "status=0"));
  EXPECT_TRUE(AnyLineHas(after, "tty=icanon echo")) << "terminal modes not restored";
  EXPECT_FALSE(AnyLineHas(after, "Z8 Programmer")) << "the program's screen is still shown";
  EXPECT_EQ(pane.Show("#{alternate_on}"), "0");
  EXPECT_EQ(pane.Show("#{cursor_flag}"), "1");
  EXPECT_EQ(pane.Show("#{keypad_flag}"), "0");
}

TEST(TerminalTmux, CtrlCAndCtrlBackslashEndTheProgramWithTheTerminalRestored) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  struct Case { const char* key; const char* status; const char* said; };
  for (const Case& c : {Case{"C-c", "status=130", "stopped by SIGINT"},  // 128 + SIGINT
                        Case{"C-\\\\", "status=131", "stopped by SIGQUIT"}}) {
    SCOPED_TRACE(c.key);
    TmuxPane pane;
    pane.Start(ProgramThenReport("--sim"), 80, 25);
    ASSERT_TRUE(pane.WaitFor([](const auto& screen) { return Row(screen, 1) == kTitle; }));
    pane.Tmux(std::string("send-keys -t z8 ") + c.key);
    ASSERT_TRUE(pane.WaitFor(Reported));
    const std::vector<std::string> after = pane.Screen();
    EXPECT_TRUE(AnyLineHas(after, c.status));
    EXPECT_TRUE(AnyLineHas(after, "tty=icanon echo"));
    EXPECT_TRUE(AnyLineHas(after, c.said));
    EXPECT_EQ(pane.Show("#{alternate_on}"), "0");
  }
}

TEST(TerminalTmux, CtrlCWhileProgrammingSwitchesTheAdapterOffAndRestoresTheTerminal) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  const std::string chip = TemporaryPath("chip.bin"), trace = TemporaryPath("trace");
  TmuxPane pane;
  pane.Start(ProgramThenReport("--sim --sim-chip " + Quoted(chip) + " --trace " + Quoted(trace)),
             80, 25);
  ASSERT_TRUE(pane.WaitFor([](const auto& screen) { return Row(screen, 1) == kTitle; }));
  // The 00h bytes go into the blank chip, 2048 of them (8 s).
  pane.Tmux(kFillZeroAndProgram);
  ASSERT_TRUE(pane.WaitFor([](const auto& screen) { return AnyLineHas(screen, "▓"); }))
      << "programming never showed a progress cell";
  pane.Tmux("send-keys -t z8 C-c");
  ASSERT_TRUE(pane.WaitFor(Reported));
  const std::vector<std::string> after = pane.Screen();
  EXPECT_TRUE(AnyLineHas(after, "status=130"));
  EXPECT_TRUE(AnyLineHas(after, "tty=icanon echo"));
  // Said once the terminal is back, so it stays readable.
  EXPECT_TRUE(AnyLineHas(after, "z8prog: stopped by SIGINT during Program at "));

  // The stop came in a wait; after it, the pulse ended, the programming voltage went off,
  // then the supply.
  const std::vector<std::string> lines = SplitLines(ReadWholeFile(trace));
  size_t lastWait = 0;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind("wait ", 0) == 0) lastWait = i;
  ASSERT_GT(lastWait, 0u);
  EXPECT_FALSE(LatchStoresFrom(lines, lastWait).empty());
  EXPECT_TRUE(EndsWithTheAdapterOff(lines));

  // The chip was written back as far as it was programmed.
  const std::string image = ReadWholeFile(chip);
  ASSERT_EQ(image.size(), 2048u);
  EXPECT_EQ(image.front(), '\0');
  EXPECT_EQ(image.back(), '\xFF') << "the stop came after the last byte";
  for (const std::string& path : {chip, chip + ".options", trace}) std::remove(path.c_str());
}

// A file under /proc of a process that may end at any moment: what could be read of it, empty
// when the process was gone before (or while) it was read. A stream would throw on the read
// error that a process reaped after the open gives.
std::string ProcFile(const std::string& path) {
  std::string content;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return content;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) content.append(buffer, static_cast<size_t>(got));
  close(fd);
  return got < 0 ? std::string() : content;
}

// The process that the pane's shell runs in the foreground: the shell's only child (0 if the
// shell has none).
int ShellChild(TmuxPane& pane) {
  const std::string shell = pane.Show("#{pane_pid}");
  std::istringstream children(ProcFile("/proc/" + shell + "/task/" + shell + "/children"));
  int pid = 0;
  children >> pid;
  return pid;
}

// The process has ended: reaped, or a zombie that its shell has yet to reap.
bool ProcessGone(int pid) {
  const std::string stat = ProcFile("/proc/" + std::to_string(pid) + "/stat");
  const std::string::size_type close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z';
}

TEST(TerminalTmux, CtrlZWhileProgrammingSuspendsOnlyOnceTheSequenceHasEnded) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  const std::string chip = TemporaryPath("chip.bin");
  TmuxPane pane;
  // An interactive shell with job control, so that Ctrl-Z can suspend the program at all; it
  // replaces the pane's starting shell, so that the program is its child.
  pane.Start("exec bash --norc --noprofile", 80, 25);
  pane.Tmux("send-keys -t z8 -l " + Quoted(ProgramAndReport("--sim --sim-chip " + Quoted(chip))));
  pane.Tmux("send-keys -t z8 Enter");
  ASSERT_TRUE(pane.WaitFor([](const auto& screen) { return Row(screen, 1) == kTitle; }));
  const int pid = ShellChild(pane);
  ASSERT_GT(pid, 0);
  // 2048 bytes of 00h into the blank chip, then the verify (12 s).
  pane.Tmux(kFillZeroAndProgram);
  ASSERT_TRUE(pane.WaitFor([](const auto& screen) { return AnyLineHas(screen, "▓"); }));
  pane.Tmux("send-keys -t z8 C-z");
  // The shell goes on with the report once the program has stopped.
  ASSERT_TRUE(pane.WaitFor(Reported)) << "Ctrl-Z never suspended the program";
  const std::vector<std::string> suspended = pane.Screen();
  EXPECT_TRUE(AnyLineHas(suspended, "status=148"));  // 128 + SIGTSTP
  EXPECT_TRUE(AnyLineHas(suspended, "tty=icanon echo")) << "terminal not handed back";

  // Back in the foreground, the program is ended at once. Had the suspend come inside the
  // sequence, the stop would now come at its next wait, the chip half programmed.
  pane.Tmux("send-keys -t z8 -l fg");
  pane.Tmux("send-keys -t z8 Enter");
  ASSERT_TRUE(pane.WaitFor([](const auto& screen) { return Row(screen, 1) == kTitle; }));
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!ProcessGone(pid) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(ProcessGone(pid)) << "the program did not end on SIGTERM";
  const std::string image = ReadWholeFile(chip);
  ASSERT_EQ(image.size(), 2048u);
  EXPECT_EQ(std::count(image.begin(), image.end(), '\0'), 2048) << "bytes programmed";
  for (const std::string& path : {chip, chip + ".options"}) std::remove(path.c_str());
}

// A crash hands the terminal back from the signal handler: modes, cursor and the normal
// screen, before the process ends by the crash's own signal.
TEST(TerminalTmux, ACrashGivesTheTerminalBack) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  TmuxPane pane;
  pane.Start("ulimit -c 0; " + ProgramThenReport("--sim"), 80, 25);
  ASSERT_TRUE(pane.WaitFor([](const auto& screen) { return Row(screen, 1) == kTitle; }));
  const int pid = ShellChild(pane);
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGSEGV), 0);
  ASSERT_TRUE(pane.WaitFor([](const auto& screen) { return AnyLineHas(screen, "tty="); }));
  const std::vector<std::string> after = pane.Screen();
  EXPECT_TRUE(AnyLineHas(after, "status=139"));  // 128 + SIGSEGV
  EXPECT_TRUE(AnyLineHas(after, "tty=icanon echo"));
  EXPECT_EQ(pane.Show("#{alternate_on}"), "0");
}

// An 80 x 24 terminal, the default of many emulators, at the start: the program asks for the
// enlargement and shows its screen once the terminal is large enough.
TEST(TerminalTmux, ATooSmallTerminalAtTheStartIsAskedToGrow) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  TmuxPane pane;
  pane.Start(ProgramThenReport("--sim"), 80, 24);
  ASSERT_TRUE(pane.WaitFor([](const auto& screen) {
    return AnyLineHas(screen,
                      "Terminal too small (80 x 24): z8prog needs 80 x 25. Please enlarge it.");
  })) << "the pane's first row: " << Row(pane.Screen(), 1);
  pane.Tmux("resize-window -t z8 -x 80 -y 25");
  ASSERT_TRUE(pane.WaitFor(StartScreenDrawn)) << "the pane's first row: " << Row(pane.Screen(), 1);
  EXPECT_NE(Row(pane.Screen(), 3).find("   Program "), std::string::npos) << Row(pane.Screen(), 3);
  pane.Tmux("send-keys -t z8 Left Enter");
  ASSERT_TRUE(pane.WaitFor(Reported)) << "the program did not end";
  EXPECT_TRUE(AnyLineHas(pane.Screen(), "status=0"));
}

// Without --sim on a machine without a parallel port (the emulated device listing none), the
// message is seen: the screen waits for Enter with it, and it is said again after the end.
TEST(TerminalTmux, TheNoPortMessageIsSeenBeforeTheScreenAndAfterTheEnd) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  const std::string message = "z8prog: no parallel port found: the system lists none.";
  TmuxPane pane;
  // A sanitized program checks that its runtime loads first; the device library has none.
  pane.Start("LD_PRELOAD=" + Quoted(Z8PPDEV_LIBRARY) + " Z8PPDEV_SIM='--sim-ports 0' " +
                 "ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\" " + ProgramThenReport(""),
             80, 25);
  ASSERT_TRUE(pane.WaitFor([&message](const auto& screen) {
    return AnyLineHas(screen, message) && AnyLineHas(screen, "Press Enter to go on.");
  })) << "the pane's first row: " << Row(pane.Screen(), 1);
  EXPECT_EQ(pane.Show("#{alternate_on}"), "0") << "the screen took the terminal before Enter";
  pane.Tmux("send-keys -t z8 Enter");
  ASSERT_TRUE(pane.WaitFor([](const auto& screen) {
    return AnyLineHas(screen, "Insert K47 adapter") && !AnyLineHas(screen, "Press Enter to go on.");
  })) << "the pane's first row: " << Row(pane.Screen(), 1);
  EXPECT_EQ(pane.Show("#{alternate_on}"), "1");
  // At the prompt for the missing adapter a key other than Enter ends the program.
  pane.Tmux("send-keys -t z8 x");
  ASSERT_TRUE(pane.WaitFor(Reported)) << "the program did not end";
  const std::vector<std::string> after = pane.Screen();
  EXPECT_TRUE(AnyLineHas(after, "status=0"));
  const auto said = [&message](const std::string& line) { return line.starts_with(message); };
  EXPECT_EQ(std::count_if(after.begin(), after.end(), said), 2);
}

TEST(TerminalTmux, NoTerminalIsRefused) {
  const ProcessRun run = RunBinary({"--sim"});  // standard input and output are pipes
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("terminal"), std::string::npos) << run.err;
}

// The escape sequences of common terminals, typed as raw bytes into the hex editor under
// several terminal descriptions: each moves the cursor as its key does, whether or not the
// description lists it, and a sequence of a key the program does not use changes nothing.
TEST(TerminalTmux, EscapeSequencesReachTheEditorUnderEveryTerminalType) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  const std::string right = "1b 5b 43 ";  // Esc [ C, ends the cases that come back to 000
  struct Case {
    const char* what;
    std::string bytes;   // hexadecimal, as send-keys -H takes them
    const char* cursor;  // where the cursor stands afterwards (0-based column, row)
    const char* page;    // the first data row's index and byte
  };
  const std::vector<Case> cases = {
      {"Right, CSI", right, "11,6", "0000 FF"},
      {"Right, SS3", "1b 4f 43", "11,6", "0000 FF"},
      {"Down, CSI", "1b 5b 42", "8,7", "0000 FF"},
      {"Down, SS3", "1b 4f 42", "8,7", "0000 FF"},
      {"Up, CSI", "1b 5b 42 1b 5b 41 " + right, "11,6", "0000 FF"},
      {"Up, SS3", "1b 4f 42 1b 4f 41 " + right, "11,6", "0000 FF"},
      {"Left, CSI", right + right + "1b 5b 44", "11,6", "0000 FF"},
      {"Left, SS3", "1b 4f 43 1b 4f 43 1b 4f 44", "11,6", "0000 FF"},
      {"End, CSI F", "1b 5b 46", "55,6", "0000 FF"},
      {"End, SS3 F", "1b 4f 46", "55,6", "0000 FF"},
      {"End, CSI 4~", "1b 5b 34 7e", "55,6", "0000 FF"},
      {"End, CSI 8~", "1b 5b 38 7e", "55,6", "0000 FF"},
      {"Home, CSI H", "1b 5b 46 1b 5b 48 " + right, "11,6", "0000 FF"},
      {"Home, SS3 H", "1b 5b 46 1b 4f 48 " + right, "11,6", "0000 FF"},
      {"Home, CSI 1~", "1b 5b 46 1b 5b 31 7e " + right, "11,6", "0000 FF"},
      {"Home, CSI 7~", "1b 5b 46 1b 5b 37 7e " + right, "11,6", "0000 FF"},
      {"Ctrl-End, CSI 1;5F", "1b 5b 31 3b 35 46", "55,21", "0000 FF"},
      {"Ctrl-End, rxvt", "1b 5b 38 5e", "55,21", "0000 FF"},
      {"Ctrl-Home, CSI 1;5H", "1b 5b 31 3b 35 46 1b 5b 31 3b 35 48 " + right, "11,6", "0000 FF"},
      {"Ctrl-Home, rxvt", "1b 5b 38 5e 1b 5b 37 5e " + right, "11,6", "0000 FF"},
      {"PgDn", "1b 5b 36 7e", "8,6", "0100 FF"},
      {"PgUp", "1b 5b 36 7e 1b 5b 35 7e " + right, "11,6", "0000 FF"},
      // Function keys ring in the editor and leave it open.
      {"F1, SS3", "1b 4f 50 " + right, "11,6", "0000 FF"},
      {"F1, VT", "1b 5b 31 31 7e " + right, "11,6", "0000 FF"},
      {"F1, Linux console", "1b 5b 5b 41 " + right, "11,6", "0000 FF"},
      {"F10", "1b 5b 32 31 7e " + right, "11,6", "0000 FF"},
      // Keys the program does not use: nothing typed, nothing closed.
      {"Ctrl-Up", "1b 5b 31 3b 35 41 " + right, "11,6", "0000 FF"},
      {"Ctrl-Alt-Shift-Up", "1b 5b 31 3b 38 41 " + right, "11,6", "0000 FF"},
      {"Ctrl-Up in the Alt-A box, then Enter", "1b 61 1b 5b 31 3b 35 41 0d " + right, "11,6",
       "0000 FF"},
  };
  for (const char* term : {"xterm-256color", "screen", "linux", "vt100"}) {
    SCOPED_TRACE(term);
    TmuxPane pane;
    pane.Start(std::string("TERM=") + term + " " + ProgramThenReport("--sim"), 80, 25);
    ASSERT_TRUE(pane.WaitFor(StartScreenDrawn));
    pane.Tmux("send-keys -t z8 Right Right Enter");
    const auto at = [&pane](const std::string& cursor, const std::string& page) {
      return pane.WaitFor([&](const auto& screen) {
        return AnyLineHas(screen, "Alt-A : Go to address") &&
               Row(screen, 7).find("  " + page + " ") != std::string::npos &&
               pane.Show("#{cursor_x},#{cursor_y}") == cursor;
      });
    };
    ASSERT_TRUE(at("8,6", "0000 FF")) << "the editor did not open";
    for (const Case& c : cases) {
      // Alt-A with an empty address: back to index 000 on the first page.
      pane.Tmux("send-keys -t z8 -H 1b 61 0d");
      ASSERT_TRUE(at("8,6", "0000 FF")) << c.what << ": not back at 000";
      pane.Tmux("send-keys -t z8 -H " + c.bytes);
      EXPECT_TRUE(at(c.cursor, c.page))
          << c.what << ": the cursor stands at " << pane.Show("#{cursor_x},#{cursor_y}")
          << ", row 7 reads " << Row(pane.Screen(), 7);
    }
  }
}

// Alt-A as xterm and mlterm send it by default, the letter with bit 7 set: U+00E1 in a UTF-8
// locale, byte E1h in the C locale. It opens the address box; the address typed into it
// moves the cursor and changes no byte.
TEST(TerminalTmux, AltAInTheEightBitMetaFormGoesToTheAddress) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    const char* locale;
    const char* altA;  // hexadecimal, as send-keys -H takes them
  };
  for (const Case& c : {Case{"C.UTF-8", "c3 a1"}, Case{"C", "e1"}, Case{"C", "c1"}}) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.altA);
    TmuxPane pane;
    pane.Start(std::string("LC_ALL=") + c.locale + " " + ProgramThenReport("--sim"), 80, 25);
    ASSERT_TRUE(pane.WaitFor(StartScreenDrawn));
    pane.Tmux("send-keys -t z8 Right Right Enter");
    ASSERT_TRUE(pane.WaitFor([&pane](const auto& screen) {
      return AnyLineHas(screen, "Alt-A : Go to address") &&
             pane.Show("#{cursor_x},#{cursor_y}") == "8,6";
    })) << "the editor did not open";
    pane.Tmux(std::string("send-keys -t z8 -H ") + c.altA + " 31 32 33 0d");
    EXPECT_TRUE(pane.WaitFor([&pane](const auto& screen) {
      return Row(screen, 7).find("  0120 FF FF FF FF FF") != std::string::npos &&
             pane.Show("#{cursor_x},#{cursor_y}") == "17,6";
    })) << "the cursor stands at " << pane.Show("#{cursor_x},#{cursor_y}") << ", row 7 reads "
        << Row(pane.Screen(), 7);
  }
}

// A terminal that cannot place the cursor, or one the system does not know, is refused by
// its name.
TEST(TerminalTmux, ATerminalThatCannotPlaceTheCursorIsRefused) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  for (const std::string term : {"dumb", "nosuchterm"}) {
    TmuxPane pane;
    pane.Start("TERM=" + term + " " + ProgramThenReport("--sim"), 80, 25);
    ASSERT_TRUE(pane.WaitFor(Reported)) << term;
    const std::vector<std::string> after = pane.Screen();
    EXPECT_TRUE(AnyLineHas(after, "status=1")) << term;
    EXPECT_TRUE(AnyLineHas(
        after, "z8prog: TERM=" + term + ": a terminal type unknown here or unfit for a full screen"))
        << term;
    EXPECT_TRUE(AnyLineHas(after, "tty=icanon echo")) << term;
  }
}

// On a terminal narrower than the message it is broken between words.
TEST(TerminalTmux, ATooSmallTerminalsMessageBreaksBetweenWords) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  TmuxPane pane;
  pane.Start(ProgramThenReport("--sim"), 60, 24);
  ASSERT_TRUE(pane.WaitFor([](const auto& screen) {
    return Row(screen, 2).rfind("enlarge it.", 0) == 0;
  })) << "the pane's first rows: " << Row(pane.Screen(), 1) << " / " << Row(pane.Screen(), 2);
  EXPECT_EQ(Row(pane.Screen(), 1).rfind("Terminal too small (60 x 24): z8prog needs 80 x 25. Please", 0), 0u);
  pane.Tmux("resize-window -t z8 -x 80 -y 25");
  ASSERT_TRUE(pane.WaitFor(StartScreenDrawn)) << "the pane's first row: " << Row(pane.Screen(), 1);
  pane.Tmux("send-keys -t z8 Left Enter");
  ASSERT_TRUE(pane.WaitFor(Reported)) << "the program did not end";
}

// Outside a UTF-8 locale the frames go through the alternate character set (shift out, the
// line-drawing letters) and no byte beyond ASCII reaches the terminal. The editor's arrows
// (left, up, down, right) are plain letters under screen and tmux, whose outer terminal may
// have no arrows, and alternate characters where the description's own are reliable.
TEST(TerminalTmux, ANonUtf8LocaleDrawsFramesThroughTheAlternateCharacterSet) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    const char* term;
    const char* arrows;
  };
  for (const Case& c : {Case{"screen", "   <^v>   "}, Case{"tmux-256color", "   <^v>   "},
                        Case{"linux", "   \x0e,-.+"}}) {
    SCOPED_TRACE(c.term);
    TmuxPane pane;
    pane.Start(std::string("LC_ALL=C TERM=") + c.term + " " + ProgramThenReport("--sim"), 80, 25);
    ASSERT_TRUE(pane.WaitFor(StartScreenDrawn));
    pane.Tmux("send-keys -t z8 Right Right Enter");  // the editor: frames, arrows, a 7Fh glyph
    ASSERT_TRUE(pane.WaitFor([](const auto& screen) { return AnyLineHas(screen, "Alt-A"); }));
    const std::string shown = pane.Tmux("capture-pane -p -e -t z8");
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(), [](char c) { return (c & 0x80) != 0; }), 0)
        << shown;
    const std::vector<std::string> rows = SplitLines(shown);
    ASSERT_GE(rows.size(), 25u);
    EXPECT_NE(rows[3].find("\x0elqqqq"), std::string::npos) << rows[3];
    EXPECT_NE(rows[23].find(std::string("Esc") + c.arrows), std::string::npos) << rows[23];
  }
}
