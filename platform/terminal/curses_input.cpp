#include "platform/terminal/curses_input.h"

#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <cwchar>

#include "platform/terminal/curses_wide.h"

namespace {

// An Esc with nothing after it for this long is a key of its own.
constexpr int kEscDelayMs = 25;

// A byte of a single-byte locale as the character it stands for there. A byte that the
// locale leaves undefined (any beyond ASCII in the C locale) is taken as the code point of
// the same number, as the eight-bit meta convention sends Alt keys so.
uint32_t ByteCharacter(int byte) {
  const wint_t wide = btowc(byte);
  return wide != WEOF ? static_cast<uint32_t>(wide) : static_cast<uint32_t>(byte);
}

// After a read that gave nothing: whether the terminal has hung up (its window closed, its
// line dropped). Reads then end at once with nothing, again and again.
bool HungUp() {
  struct pollfd terminal {STDIN_FILENO, POLLIN, 0};
  return poll(&terminal, 1, 0) == 1 && (terminal.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace

CursesInput::CursesInput() : bytes_(MB_CUR_MAX == 1) {}

TerminalInput CursesInput::ReadWithin(int milliseconds) {
  timeout(milliseconds);
  if (bytes_) {
    // A multibyte read would wait for ever on a byte the locale cannot decode: bytes are
    // read one by one instead.
    const int value = getch();
    if (value == ERR) return HungUp() ? TerminalInput{TerminalInput::Kind::HangUp, 0} : TerminalInput{};
    if (value >= KEY_MIN) return {TerminalInput::Kind::FunctionKey, static_cast<uint32_t>(value)};
    return {TerminalInput::Kind::Character, ByteCharacter(value)};
  }
  wint_t value = 0;
  switch (get_wch(&value)) {
    case OK:
      return {TerminalInput::Kind::Character, static_cast<uint32_t>(value)};
    case KEY_CODE_YES:
      return {TerminalInput::Kind::FunctionKey, static_cast<uint32_t>(value)};
    default:
      return HungUp() ? TerminalInput{TerminalInput::Kind::HangUp, 0} : TerminalInput{};
  }
}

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
