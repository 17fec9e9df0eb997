// Turns what a curses terminal delivers (characters and KEY_* codes) into the DOS key codes
// the program reads: a plain key as its character code, an extended key as 0 then its scan
// code. The decoder reads from an abstract source so that it can be fed plain values.
#pragma once
#include <cstdint>
#include <string>

// One read from the terminal: nothing (the wait ran out), a character (a Unicode code point),
// a function key (a curses KEY_* code, or a code defined at run time), or the end: the
// terminal hung up (closed) and no input will come again.
struct TerminalInput {
  enum class Kind { Nothing, Character, FunctionKey, HangUp };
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
  // The next byte of an escape sequence already begun: waits a little (the escape delay),
  // as its bytes may arrive one by one.
  virtual TerminalInput ReadFollowing() = 0;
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
  enum class Kind { Nothing, Key, Resize, HangUp };
  Kind kind = Kind::Nothing;
  DosKey key;
};

// Escape sequences that the terminal description does not list arrive as Esc and plain
// characters. The decoder reads them whole by the grammar terminals use (CSI: Esc [, then
// parameter bytes 30h-3Fh, intermediate bytes 20h-2Fh and one final byte 40h-7Eh; the Linux
// console's Esc [ [ and one byte; SS3: Esc O and one byte) and looks them up: a known one is
// its key, any other is the one key Unrecognised, which no part of the program takes. An Alt
// key comes as Esc and its letter, or as its letter with bit 7 set (U+00E1 or byte E1h for
// Alt-A), which is then no character of its own; the bytes C3 A1 (U+00E1 in UTF-8, as a
// terminal that sends UTF-8 in any locale sends it) read as the character they encode.
class KeyDecoder {
 public:
  explicit KeyDecoder(TerminalInputSource& source) : source_(source) {}
  // Reads and decodes one input. Nothing when the wait ran out or the input has no DOS
  // key (it is dropped); Resize for a change of the terminal's size; HangUp at the end.
  DecodedInput Next();

 private:
  DecodedInput Decode(TerminalInput input);
  DecodedInput DecodeFunctionKey(uint32_t code);
  DecodedInput DecodeSequence(char introducer);

  TerminalInputSource& source_;
  TerminalInput pending_;  // read after an Esc or a sequence, not part of it
};

// Scan codes of the extended keys the decoder produces.
namespace scan {
inline constexpr uint8_t Up = 72, Down = 80, Left = 75, Right = 77, Home = 71, End = 79,
                         PgUp = 73, PgDn = 81, Ins = 82, Del = 83, CtrlHome = 119,
                         CtrlEnd = 117, AltA = 30, F1 = 59;
// An escape sequence the decoder does not know: an extended key no PC keyboard sends.
inline constexpr uint8_t Unrecognised = 0xFF;
}
