#include "platform/terminal/curses_input.h"

#include <array>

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

// Escape sequences that common terminals send for these keys. Where the terminal
// description already knows one, its own code stands (the Ctrl forms are then recognised by
// their names "kHOM5" and "kEND5").
struct Sequence {
  const char* text;
  int standardCode;  // 0: a code of our own for `key`
  DosKey key;
};
const std::array kSequences = {
    Sequence{"\033[1;5H", 0, {0, scan::CtrlHome}},
    Sequence{"\033[1;5F", 0, {0, scan::CtrlEnd}},
    Sequence{"\033[1~", KEY_HOME, {}},
    Sequence{"\033[4~", KEY_END, {}},
    Sequence{"\033[H", KEY_HOME, {}},
    Sequence{"\033[F", KEY_END, {}},
    Sequence{"\033OH", KEY_HOME, {}},
    Sequence{"\033OF", KEY_END, {}},
};

// Codes of our own lie well above those the terminal description's extended keys take.
constexpr int kFirstOwnCode = KEY_MAX + 1024;

int FreeKeyCode(int from) {
  int code = from;
  while (has_key(code) || keyname(code) != nullptr) ++code;
  return code;
}

}  // namespace

TerminalInput CursesInput::Read() { return ReadWithin(ReadTimeoutMs); }

TerminalInput CursesInput::ReadNoWait() { return ReadWithin(0); }

std::string CursesInput::KeyName(uint32_t code) {
  const char* name = keyname(static_cast<int>(code));
  return name != nullptr ? name : "";
}

void SetUpKeys(KeyDecoder& decoder) {
  keypad(stdscr, TRUE);
  set_escdelay(kEscDelayMs);
  int ownCode = kFirstOwnCode;
  for (const Sequence& sequence : kSequences) {
    if (key_defined(sequence.text) != 0) continue;  // known, or a prefix of a known one
    int code = sequence.standardCode;
    if (code == 0) {
      code = FreeKeyCode(ownCode);
      ownCode = code + 1;
      decoder.AddFunctionKey(static_cast<uint32_t>(code), sequence.key);
    }
    define_key(sequence.text, code);
  }
}
