// Turns what a curses terminal delivers (characters and KEY_* codes) into the DOS key codes
// the program reads: a plain key as its character code, an extended key as 0 then its scan
// code. The decoder reads from an abstract source so that it can be fed plain values.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

// One read from the terminal: nothing (the wait ran out), a character (a Unicode code point)
// or a function key (a curses KEY_* code, or a code defined at run time).
struct TerminalInput {
  enum class Kind { Nothing, Character, FunctionKey };
  Kind kind = Kind::Nothing;
  uint32_t code = 0;
};

class TerminalInputSource {
 public:
  virtual ~TerminalInputSource() = default;
  // Waits a short while (about 100 ms) for the next input.
  virtual TerminalInput Read() = 0;
  // The next input only if it has already arrived.
  virtual TerminalInput ReadNoWait() = 0;
  // The terminal description's name of a function key code ("kHOM5"), empty if it has none.
  virtual std::string KeyName(uint32_t code) = 0;
};

// A decoded key: `code` is the character code, 0 for an extended key whose scan code is
// in `scan`.
struct DosKey {
  uint8_t code = 0;
  uint8_t scan = 0;
};

struct DecodedInput {
  enum class Kind { Nothing, Key, Resize };
  Kind kind = Kind::Nothing;
  DosKey key;
};

class KeyDecoder {
 public:
  explicit KeyDecoder(TerminalInputSource& source) : source_(source) {}
  // A function key code defined at run time (for an escape sequence the terminal
  // description lacks) and the key it stands for.
  void AddFunctionKey(uint32_t code, DosKey key);
  // Reads and decodes one input. Nothing when the wait ran out or the input has no DOS
  // key (it is dropped); Resize for a change of the terminal's size.
  DecodedInput Next();

 private:
  DecodedInput Decode(TerminalInput input);
  DecodedInput DecodeFunctionKey(uint32_t code);

  TerminalInputSource& source_;
  std::unordered_map<uint32_t, DosKey> added_;
  TerminalInput pending_;  // read after an Esc that turned out to stand alone
};

// Scan codes of the extended keys the decoder produces.
namespace scan {
inline constexpr uint8_t Up = 72, Down = 80, Left = 75, Right = 77, Home = 71, End = 79,
                         PgUp = 73, PgDn = 81, Ins = 82, Del = 83, CtrlHome = 119,
                         CtrlEnd = 117, AltA = 30, F1 = 59;
}
