#include "platform/terminal/terminal_backend.h"

#include <langinfo.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/pc/bios.h"
#include "platform/pc/console.h"
#include "platform/pc/cp437.h"
#include "platform/pc/pc_state.h"
#include "platform/pc/program_end.h"
#include "platform/system/real_wait.h"
#include "platform/pc/shell.h"
#include "platform/system/suspend_request.h"
#include "platform/pc/timing.h"
#include "platform/terminal/curses_input.h"
#include "platform/terminal/curses_wide.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/line_drawing.h"
#include "platform/terminal/renderer.h"
#include "platform/pc/video.h"

namespace {

// During a chip sequence the screen follows video memory at most this often, and only in
// waits of at least kDrawWaitMin outside a pulse: the 2 ms address clocks carry the drawing,
// the program and option pulses never do, so a pulse is not stretched by a redraw.
constexpr auto kDrawInterval = std::chrono::milliseconds(30);
constexpr uint16_t kDrawWaitMin = 2;

bool TooSmall() { return COLS < ScreenColumns || LINES < ScreenRows; }

// The user's character type. True when it is UTF-8, so that code page 437 glyphs can be sent
// as they are; in any other the terminal would show UTF-8 bytes as garbage, so the renderer
// draws through the alternate character set instead. A locale that cannot be loaded is
// taken as C.UTF-8.
bool ChooseLocale() {
  if (std::setlocale(LC_CTYPE, "") == nullptr && std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr)
    return false;
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

// The terminal description's string capability `name`; null when it has none.
const char* Capability(const char* name) {
  const char* text = tigetstr(const_cast<char*>(name));
  return text == reinterpret_cast<const char*>(-1) ? nullptr : text;
}

// Holds the lines said so far on the terminal until the user has read them: the screen would
// cover them at once. Ends on Enter, or when the input ends.
void WaitForEnter() {
  std::fputs("Press Enter to go on.", stderr);
  std::fflush(stderr);
  for (;;) {
    char c = 0;
    const ssize_t got = read(STDIN_FILENO, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got != 1 || c == '\n') return;
  }
}

// A terminal that cannot place the cursor cannot show the screen at all.
bool CanAddressTheCursor() { return Capability("cup") != nullptr; }

// What a crash hands back to the user: the terminal modes from before the screen opened,
// and the bytes that leave the full-screen mode, all taken beforehand so that the signal
// handler only calls tcsetattr and write.
struct CrashTerminal {
  bool saved = false;
  struct termios modes {};
  char leave[256] = {};
  size_t leaveLength = 0;
};
CrashTerminal crashTerminal;

void AppendCapability(const char* name) {
  const char* text = Capability(name);
  if (text == nullptr) return;
  const size_t length = std::strlen(text);
  if (crashTerminal.leaveLength + length > sizeof crashTerminal.leave) return;
  std::memcpy(crashTerminal.leave + crashTerminal.leaveLength, text, length);
  crashTerminal.leaveLength += length;
}

extern "C" void RestoreTerminalOnCrash() {
  if (!crashTerminal.saved) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &crashTerminal.modes);
  size_t done = 0;
  while (done < crashTerminal.leaveLength) {
    const ssize_t wrote =
        write(STDOUT_FILENO, crashTerminal.leave + done, crashTerminal.leaveLength - done);
    if (wrote <= 0) break;
    done += static_cast<size_t>(wrote);
  }
}

class TerminalBackend final : public Backend {
 public:
  TerminalBackend(SCREEN* screen, bool utf8) : screen_(screen), utf8_(utf8), decoder_(input_) {
    cbreak();  // Ctrl-C stays a signal: it asks the program to stop, restoring the terminal
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    typeahead(-1);  // draw in full even while keys wait to be read (typed during a sequence)
    SetUpKeys();
    renderer_.Start(utf8);
    lastDraw_ = RealClock::now();
    AppendCapability("sgr0");
    AppendCapability("cnorm");
    AppendCapability("rmcup");
    SetCrashTerminalRestore(RestoreTerminalOnCrash);
  }

  ~TerminalBackend() override {
    SetCrashTerminalRestore(nullptr);
    crashTerminal = CrashTerminal{};
    endwin();
    delscreen(screen_);
    RestoreSuspendSignal();
  }

  uint8_t ReadKeyByte() override {
    if (pendingScan_) {
      const uint8_t scan = *pendingScan_;
      pendingScan_.reset();
      return scan;
    }
    DrawScreen();
    for (;;) {
      if (StopRequested()) HonourStopRequest();
      if (SuspendRequested()) {
        Suspend();
        continue;
      }
      const DecodedInput input = decoder_.Next();
      // A terminal that hung up without a SIGHUP reaching the program (the window closed
      // while a shell held the terminal's foreground) ends the run as SIGHUP would.
      if (input.kind == DecodedInput::Kind::HangUp) {
        raise(SIGHUP);
        if (!StopRequested()) EndProgram(128 + SIGHUP);
        continue;
      }
      if (input.kind == DecodedInput::Kind::Resize) {
        renderer_.Invalidate();
        DrawScreen();
        continue;
      }
      // While the terminal is too small its message stands and keys are not taken.
      if (input.kind != DecodedInput::Kind::Key || TooSmall()) continue;
      if (input.key.code == 0) pendingScan_ = input.key.scan;
      return input.key.code;
    }
  }

  void Wait(uint16_t milliseconds) override {
    const RealClock::time_point deadline =
        RealClock::now() + std::chrono::milliseconds(milliseconds);
    // A running chip sequence shows its progress marks as it goes.
    const bool drawDue = RealClock::now() - lastDraw_ > kDrawInterval;
    if (milliseconds >= kDrawWaitMin && !PulseRunning() && drawDue) DrawScreen();
    WaitUntil(deadline);
  }

  Microseconds Now() override {
    return std::chrono::duration_cast<Microseconds>(RealClock::now().time_since_epoch());
  }

  void Bell() override { beep(); }

  bool ScreenOnStandardError() const override { return isatty(STDERR_FILENO) != 0; }

  void RunShell() override {
    def_prog_mode();
    endwin();
    ShowRowsAboveCursor();
    RunUserShell(false);
    ForgetSuspendRequest();
    reset_prog_mode();
    renderer_.Invalidate();
    DrawScreen();
  }

 private:
  // Ctrl-Z, taken here at the key wait: the terminal as it was before the program, stopped,
  // then the program's screen again.
  void Suspend() {
    def_prog_mode();
    endwin();
    SuspendNow();
    reset_prog_mode();
    renderer_.Invalidate();
    DrawScreen();
  }

  void DrawScreen() {
    if (TooSmall()) {
      renderer_.ShowTooSmall(COLS, LINES);
    } else {
      uint8_t startLine = 0;
      uint8_t endLine = 0;
      BiosGetCursorType(startLine, endLine);
      renderer_.Draw(VideoMemory(ColourTextSegment), CursorScreenPosition(),
                     CursorLookOf(startLine, endLine));
    }
    lastDraw_ = RealClock::now();
  }

  // The program's screen is not on the terminal while the shell runs; what it wrote above
  // the cursor before handing over (the line telling how to come back) is shown in its place.
  void ShowRowsAboveCursor() const {
    const auto cells = VideoMemory(ColourTextSegment);
    std::string text;
    for (int row = 0; row < CursorScreenPosition().row; ++row) {
      std::string line;
      for (int column = 0; column < ScreenColumns; ++column)
        if (utf8_)
          AppendCp437Utf8(line, CellCharacter(cells[row * ScreenColumns + column]));
        else
          line += AsciiFallback(Cp437ToUnicode(CellCharacter(cells[row * ScreenColumns + column])));
      line.erase(line.find_last_not_of(' ') + 1);
      text += line + '\n';
    }
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
  }

  SCREEN* screen_;
  bool utf8_;
  CursesInput input_;
  KeyDecoder decoder_;
  Renderer renderer_;
  std::optional<uint8_t> pendingScan_;  // second half of an extended key
  RealClock::time_point lastDraw_;
};

}  // namespace

std::unique_ptr<Backend> OpenTerminalBackend(std::string& error, bool holdMessages) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error = "standard input and output must be a terminal (or give --keys FILE)";
    return nullptr;
  }
  if (holdMessages) WaitForEnter();
  const bool utf8 = ChooseLocale();
  InstallSuspendRequest();
  const char* term = std::getenv("TERM");
  const std::string kUnusable = "TERM=" + std::string(term != nullptr ? term : "") +
                                ": a terminal type unknown here or unfit for a full screen";
  crashTerminal.saved = tcgetattr(STDIN_FILENO, &crashTerminal.modes) == 0;
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    RestoreSuspendSignal();
    error = kUnusable;
    return nullptr;
  }
  if (!CanAddressTheCursor()) {
    endwin();
    delscreen(screen);
    RestoreSuspendSignal();
    error = kUnusable;
    return nullptr;
  }
  return std::make_unique<TerminalBackend>(screen, utf8);
}
