#include "platform/terminal/curses_input.h"

#include "platform/terminal/curses_wide.h"

namespace {

// An Esc with nothing after it for this long is a key of its own.
constexpr int kEscDelayMs = 25;

TerminalInput ReadWithin(int milliseconds) {
  timeout(milliseconds);
  wint_t value = 0;
  switch (get_wch(&value)) {
    case OK:
      return {TerminalInput::Kind::Character, static_cast<uint32_t>(value)};
    case KEY_CODE_YES:
      return {TerminalInput::Kind::FunctionKey, static_cast<uint32_t>(value)};
    default:
      return {};
  }
}

}  // namespace

TerminalInput CursesInput::Read() { return ReadWithin(ReadTimeoutMs); }

TerminalInput CursesInput::ReadNoWait() { return ReadWithin(0); }

TerminalInput CursesInput::ReadFollowing() { return ReadWithin(kEscDelayMs); }

std::string CursesInput::KeyName(uint32_t code) {
  const char* name = keyname(static_cast<int>(code));
  return name != nullptr ? name : "";
}

void SetUpKeys() {
  keypad(stdscr, TRUE);
  set_escdelay(kEscDelayMs);
}
