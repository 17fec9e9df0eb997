// The dialogs' keyboard readers. Both echo through the console in the current attribute
// and ring the bell (character 7) on every key they refuse.
#include <cstdint>

#include "platform/pc/console.h"
#include "screen/key_codes.h"
#include "screen/line_input.h"
#include "screen/primitives.h"

namespace {

void Bell() { WriteChar(BellChar); }
bool IsFieldCharacter(uint8_t ch) { return ch >= 32 && ch <= 127; }
bool IsQuietKey(uint8_t ch) { return ch == BackspaceKey || ch == EnterKey; }
uint8_t UpperCase(uint8_t ch) { return ch >= 'a' && ch <= 'z' ? ch - ('a' - 'A') : ch; }

}  // namespace

void InputLine(Text& s, uint8_t maxLen) {
  s.clear();
  uint8_t ch = 0;
  do {
    GetKey(ch);  // an extended key's scan code is read and dropped with it
    if (ch == EscKey) {
      s = Text(1, static_cast<char>(EscKey));
      return;
    }
    if (ch == 0) {
      Bell();
    } else if (ch == BackspaceKey) {
      if (s.empty()) {
        Bell();
      } else {
        WriteChar(BackspaceKey);
        s.pop_back();
        WriteChar(' ');
        WriteChar(BackspaceKey);
      }
    } else if (IsFieldCharacter(ch) && s.size() + 1 <= maxLen) {
      WriteChar(ch);
      s.push_back(static_cast<char>(ch));
    } else if (!IsQuietKey(ch)) {
      Bell();
    }
  } while (ch != EnterKey);
}

void AskKey(uint8_t& answer, const ByteSet& allowed, uint8_t x, uint8_t y) {
  answer = 255;
  for (;;) {
    uint8_t ch = 0;
    GetKey(ch);
    ch = UpperCase(ch);
    if (ch == EscKey && allowed[EscKey]) {
      answer = EscKey;
      return;
    }
    if (ch == 0) {
      Bell();
      continue;
    }
    if (ch == EnterKey) continue;
    answer = 255;
    GotoXY(x, y);
    WriteChar(ch);
    GotoXY(x, y);
    if (allowed[ch]) {
      answer = ch;
      return;
    }
    Bell();
  }
}
