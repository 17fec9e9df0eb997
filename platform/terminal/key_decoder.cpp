#include "platform/terminal/key_decoder.h"

#include <array>
#include <string_view>

#include "platform/cp437.h"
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

// Characters that the terminal sends for keys the DOS keyboard codes differently.
struct CharacterKey {
  uint32_t character;
  DosKey key;
};
const std::array kCharacterKeys = {
    CharacterKey{127, DosKey{8, 0}},  // Backspace as DEL
    CharacterKey{10, DosKey{13, 0}},  // Enter as line feed
};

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

void KeyDecoder::AddFunctionKey(uint32_t code, DosKey key) { added_[code] = key; }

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
    case TerminalInput::Kind::FunctionKey:
      return DecodeFunctionKey(input.code);
    case TerminalInput::Kind::Character:
      break;
  }
  if (input.code == kEsc) {
    // Alt-A arrives as Esc followed at once by 'a'; anything else after Esc is a key of its own.
    TerminalInput next = source_.ReadNoWait();
    if (next.kind == TerminalInput::Kind::Character && (next.code == 'a' || next.code == 'A'))
      return KeyInput(Extended(scan::AltA));
    pending_ = next;
    return KeyInput({kEsc, 0});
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
  if (auto found = added_.find(code); found != added_.end()) return KeyInput(found->second);
  const std::string name = source_.KeyName(code);
  for (const NamedKey& entry : kNamedKeys)
    if (entry.name == name) return KeyInput(entry.key);
  return {};
}
