#include "platform/terminal/key_decoder.h"

#include <array>
#include <string_view>

#include "platform/pc/cp437.h"
#include "platform/terminal/curses_wide.h"

namespace {

constexpr uint8_t kEsc = 27;

struct CodeKey {
  int code;
  DosKey key;
};

constexpr DosKey Extended(uint8_t scanCode) { return {0, scanCode}; }

// Curses key codes with a DOS key. The keypad's corner keys stand for Home, End, PgUp and
// PgDn; Find and Select sit where Home and End are on terminals that report them so.
const std::array kFunctionKeys = {
    CodeKey{KEY_UP, Extended(scan::Up)},       CodeKey{KEY_DOWN, Extended(scan::Down)},
    CodeKey{KEY_LEFT, Extended(scan::Left)},   CodeKey{KEY_RIGHT, Extended(scan::Right)},
    CodeKey{KEY_HOME, Extended(scan::Home)},   CodeKey{KEY_END, Extended(scan::End)},
    CodeKey{KEY_A1, Extended(scan::Home)},     CodeKey{KEY_C1, Extended(scan::End)},
    CodeKey{KEY_FIND, Extended(scan::Home)},   CodeKey{KEY_SELECT, Extended(scan::End)},
    CodeKey{KEY_PPAGE, Extended(scan::PgUp)},  CodeKey{KEY_NPAGE, Extended(scan::PgDn)},
    CodeKey{KEY_A3, Extended(scan::PgUp)},     CodeKey{KEY_C3, Extended(scan::PgDn)},
    CodeKey{KEY_IC, Extended(scan::Ins)},      CodeKey{KEY_DC, Extended(scan::Del)},
    CodeKey{KEY_BACKSPACE, DosKey{8, 0}},      CodeKey{KEY_ENTER, DosKey{13, 0}},
    CodeKey{KEY_F(1), Extended(scan::F1)},     CodeKey{KEY_F(2), Extended(scan::F1 + 1)},
    CodeKey{KEY_F(3), Extended(scan::F1 + 2)}, CodeKey{KEY_F(4), Extended(scan::F1 + 3)},
    CodeKey{KEY_F(5), Extended(scan::F1 + 4)}, CodeKey{KEY_F(6), Extended(scan::F1 + 5)},
    CodeKey{KEY_F(7), Extended(scan::F1 + 6)}, CodeKey{KEY_F(8), Extended(scan::F1 + 7)},
    CodeKey{KEY_F(9), Extended(scan::F1 + 8)}, CodeKey{KEY_F(10), Extended(scan::F1 + 9)},
    // rxvt's Ctrl-End is its description's "clear to end of line" key, st's the "clear to
    // end of screen" key.
    CodeKey{KEY_EOL, Extended(scan::CtrlEnd)}, CodeKey{KEY_EOS, Extended(scan::CtrlEnd)},
};

// Terminal-description names of keys whose codes differ from terminal to terminal.
struct NamedKey {
  std::string_view name;
  DosKey key;
};
const std::array kNamedKeys = {
    NamedKey{"kHOM5", Extended(scan::CtrlHome)},
    NamedKey{"kEND5", Extended(scan::CtrlEnd)},
};

// Escape sequences (what follows the Esc) of the keys the program uses, in the forms that
// xterm, VTE, tmux, screen, rxvt, the Linux console and vt100 send, whether or not the
// terminal description lists them.
struct SequenceKey {
  std::string_view sequence;
  DosKey key;
};
const std::array kSequenceKeys = {
    SequenceKey{"[A", Extended(scan::Up)},         SequenceKey{"[B", Extended(scan::Down)},
    SequenceKey{"[C", Extended(scan::Right)},      SequenceKey{"[D", Extended(scan::Left)},
    SequenceKey{"OA", Extended(scan::Up)},         SequenceKey{"OB", Extended(scan::Down)},
    SequenceKey{"OC", Extended(scan::Right)},      SequenceKey{"OD", Extended(scan::Left)},
    SequenceKey{"[H", Extended(scan::Home)},       SequenceKey{"[F", Extended(scan::End)},
    SequenceKey{"OH", Extended(scan::Home)},       SequenceKey{"OF", Extended(scan::End)},
    SequenceKey{"[1~", Extended(scan::Home)},      SequenceKey{"[4~", Extended(scan::End)},
    SequenceKey{"[7~", Extended(scan::Home)},      SequenceKey{"[8~", Extended(scan::End)},
    SequenceKey{"[5~", Extended(scan::PgUp)},      SequenceKey{"[6~", Extended(scan::PgDn)},
    SequenceKey{"[2~", Extended(scan::Ins)},       SequenceKey{"[3~", Extended(scan::Del)},
    SequenceKey{"[1;5H", Extended(scan::CtrlHome)}, SequenceKey{"[1;5F", Extended(scan::CtrlEnd)},
    SequenceKey{"[1;5~", Extended(scan::CtrlHome)}, SequenceKey{"[4;5~", Extended(scan::CtrlEnd)},
    SequenceKey{"[7;5~", Extended(scan::CtrlHome)}, SequenceKey{"[8;5~", Extended(scan::CtrlEnd)},
    SequenceKey{"[7^", Extended(scan::CtrlHome)},  SequenceKey{"[8^", Extended(scan::CtrlEnd)},
    SequenceKey{"OM", DosKey{13, 0}},  // Enter on the keypad in application mode
    // F1 to F10: xterm and VTE (SS3 P-S, CSI 15~ on), VT220 and rxvt (CSI 11~-15~), the
    // Linux console (CSI [A-[E).
    SequenceKey{"OP", Extended(scan::F1)},         SequenceKey{"OQ", Extended(scan::F1 + 1)},
    SequenceKey{"OR", Extended(scan::F1 + 2)},     SequenceKey{"OS", Extended(scan::F1 + 3)},
    SequenceKey{"[11~", Extended(scan::F1)},       SequenceKey{"[12~", Extended(scan::F1 + 1)},
    SequenceKey{"[13~", Extended(scan::F1 + 2)},   SequenceKey{"[14~", Extended(scan::F1 + 3)},
    SequenceKey{"[15~", Extended(scan::F1 + 4)},   SequenceKey{"[17~", Extended(scan::F1 + 5)},
    SequenceKey{"[18~", Extended(scan::F1 + 6)},   SequenceKey{"[19~", Extended(scan::F1 + 7)},
    SequenceKey{"[20~", Extended(scan::F1 + 8)},   SequenceKey{"[21~", Extended(scan::F1 + 9)},
    SequenceKey{"[[A", Extended(scan::F1)},        SequenceKey{"[[B", Extended(scan::F1 + 1)},
    SequenceKey{"[[C", Extended(scan::F1 + 2)},    SequenceKey{"[[D", Extended(scan::F1 + 3)},
    SequenceKey{"[[E", Extended(scan::F1 + 4)},
};

// The longest escape sequence read; a longer one is read on to its end and dropped.
constexpr std::size_t kLongestSequence = 32;

bool IsParameterByte(uint32_t c) { return c >= 0x30 && c <= 0x3F; }
bool IsIntermediateByte(uint32_t c) { return c >= 0x20 && c <= 0x2F; }
bool IsFinalByte(uint32_t c) { return c >= 0x40 && c <= 0x7E; }

// Characters that the terminal sends for keys the DOS keyboard codes differently.
struct CharacterKey {
  uint32_t character;
  DosKey key;
};
const std::array kCharacterKeys = {
    CharacterKey{127, DosKey{8, 0}},  // Backspace as DEL
    CharacterKey{10, DosKey{13, 0}},  // Enter as line feed
};

// The Alt keys the program uses, by their letter. A terminal sends Alt with a letter as Esc
// then the letter, or (the eight-bit meta convention: xterm's and mlterm's default) as the
// letter with bit 7 set: U+00E1 for Alt-A in a UTF-8 locale, byte E1h otherwise. Either case
// of the letter counts, as Caps Lock or Shift may be on.
struct AltKey {
  char letter;  // lower case
  uint8_t scan;
};
const std::array kAltKeys = {AltKey{'a', scan::AltA}};

constexpr uint32_t kMetaBit = 0x80;
// The UTF-8 lead bytes of U+0080 to U+00FF, as a locale without UTF-8 delivers them.
constexpr uint32_t kUtf8LeadC2 = 0xC2, kUtf8LeadC3 = 0xC3;

// The Alt key whose letter is `c` (either case), 0 if none.
uint8_t AltScan(uint32_t c) {
  if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
  for (const AltKey& entry : kAltKeys)
    if (c == static_cast<uint8_t>(entry.letter)) return entry.scan;
  return 0;
}

// A character the PC keyboard could type: ASCII as itself, anything else as its code page
// 437 code; characters outside code page 437 have no key.
bool CharacterCode(uint32_t character, uint8_t& code) {
  if (character < 128) {
    code = static_cast<uint8_t>(character);
    return true;
  }
  for (int c = 128; c < 256; ++c) {
    if (Cp437ToUnicode(static_cast<uint8_t>(c)) == static_cast<char32_t>(character)) {
      code = static_cast<uint8_t>(c);
      return true;
    }
  }
  return false;
}

DecodedInput KeyInput(DosKey key) { return {DecodedInput::Kind::Key, key}; }

}  // namespace

DecodedInput KeyDecoder::Next() {
  TerminalInput input = pending_;
  pending_ = {};
  if (input.kind == TerminalInput::Kind::Nothing) input = source_.Read();
  return Decode(input);
}

DecodedInput KeyDecoder::Decode(TerminalInput input) {
  switch (input.kind) {
    case TerminalInput::Kind::Nothing:
      return {};
    case TerminalInput::Kind::HangUp:
      return {DecodedInput::Kind::HangUp, {}};
    case TerminalInput::Kind::FunctionKey:
      return DecodeFunctionKey(input.code);
    case TerminalInput::Kind::Character:
      break;
  }
  if (input.code == kEsc) {
    // An Alt key arrives as Esc followed at once by its letter, an escape sequence as Esc
    // followed at once by '[' or 'O'; anything else after Esc is a key of its own.
    TerminalInput next = source_.ReadNoWait();
    if (next.kind == TerminalInput::Kind::Character) {
      if (const uint8_t alt = AltScan(next.code); alt != 0) return KeyInput(Extended(alt));
      if (next.code == '[' || next.code == 'O') return DecodeSequence(static_cast<char>(next.code));
    }
    pending_ = next;
    return KeyInput({kEsc, 0});
  }
  if (input.code == kUtf8LeadC2 || input.code == kUtf8LeadC3) {
    // A terminal that sends UTF-8 whatever the locale (mlterm sends C3 A1 for Alt-A under
    // LANG=C): its two bytes are the character they encode. C2 and C3 have no key alone.
    const TerminalInput next = source_.ReadNoWait();
    if (next.kind == TerminalInput::Kind::Character && next.code >= 0x80 && next.code < 0xC0)
      return Decode({TerminalInput::Kind::Character, (input.code & 0x1F) << 6 | (next.code & 0x3F)});
    pending_ = next;
    return {};
  }
  if (input.code >= kMetaBit && input.code < 2 * kMetaBit) {
    const uint8_t alt = AltScan(input.code - kMetaBit);
    if (alt != 0) return KeyInput(Extended(alt));
  }
  for (const CharacterKey& entry : kCharacterKeys)
    if (entry.character == input.code) return KeyInput(entry.key);
  uint8_t code = 0;
  if (!CharacterCode(input.code, code) || code == 0) return {};
  return KeyInput({code, 0});
}

DecodedInput KeyDecoder::DecodeFunctionKey(uint32_t code) {
  if (code == static_cast<uint32_t>(KEY_RESIZE)) return {DecodedInput::Kind::Resize, {}};
  for (const CodeKey& entry : kFunctionKeys)
    if (static_cast<uint32_t>(entry.code) == code) return KeyInput(entry.key);
  const std::string name = source_.KeyName(code);
  for (const NamedKey& entry : kNamedKeys)
    if (entry.name == name) return KeyInput(entry.key);
  return {};
}

DecodedInput KeyDecoder::DecodeSequence(char introducer) {
  std::string sequence(1, introducer);
  bool complete = false;
  while (!complete) {
    const TerminalInput next = source_.ReadFollowing();
    if (next.kind != TerminalInput::Kind::Character) {
      // Cut short: what came is dropped, a key that came instead is kept.
      pending_ = next;
      break;
    }
    const uint32_t c = next.code;
    if (introducer == 'O' || (sequence == "[[" && c < 0x80)) {
      complete = true;  // SS3 and the Linux console's Esc [ [ take exactly one byte
    } else if (sequence == "[" && c == '[') {
      // the Linux console's function keys: one more byte follows
    } else if (IsFinalByte(c)) {
      complete = true;
    } else if (!IsParameterByte(c) && !IsIntermediateByte(c)) {
      pending_ = next;  // not part of any sequence: a key of its own
      break;
    }
    if (sequence.size() < kLongestSequence) sequence += static_cast<char>(c);
  }
  if (complete && sequence.size() < kLongestSequence) {
    for (const SequenceKey& entry : kSequenceKeys)
      if (entry.sequence == sequence) return KeyInput(entry.key);
  }
  return KeyInput(Extended(scan::Unrecognised));
}
