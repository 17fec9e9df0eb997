#include <gtest/gtest.h>

#include <ostream>

#include <string>

#include "platform/pc/console.h"
#include "screen/line_input.h"
#include "tests/screen_fixture.h"

namespace {

using namespace screen_test;

struct InputCase {
  const char* name;
  uint8_t maxLen;
  std::string keys;
  std::string text;  // the field's text on return
  std::string shown;  // screen row 10 from column 5, 8 characters
  int bells;
};
void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

class InputLines : public ScreenTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(InputLines, StoreEchoAndRefuseKeys) {
  const InputCase& c = GetParam();
  GotoXY(5, 10);
  SetTextAttr(0x3E);
  Type(c.keys);
  // Old contents must be replaced, not extended: EmptyEnter expects an empty text although the
  // field starts with this one.
  Text s = "old";
  InputLine(s, c.maxLen);
  EXPECT_EQ(s, c.text);
  EXPECT_EQ(RowText(10, 5, 8), c.shown);
  // A blank first cell in the table means nothing was echoed there, so it must still have 0x07 and
  // not the colours set above.
  EXPECT_EQ(AttrAt(5, 10), c.shown[0] == ' ' ? 0x07 : 0x3E);  // echoed in the current colours
  EXPECT_EQ(log_.bells, c.bells);
  EXPECT_TRUE(log_.UsedUp());
}

// In the second row the 6 is refused with one bell because five characters are in, so Bksp takes
// the 5 and leaves 1234. Esc makes the returned text the Esc character itself, while the 1F
// already echoed stays on the screen.
INSTANTIATE_TEST_SUITE_P(
    Keys, InputLines,
    ::testing::Values(
        InputCase{"FullFieldRings", 5, "123456" + Enter, "12345", "12345   ", 1},
        InputCase{"BackspaceRemovesTheLast", 5, "123456" + Bksp + Enter, "1234", "1234    ", 1},
        InputCase{"BackspaceOnEmptyRings", 5, Bksp + "7" + Enter, "7", "7       ", 1},
        InputCase{"EscDropsWhatWasTyped", 5, "1F" + Esc, Esc, "1F      ", 0},
        InputCase{"ExtendedKeysRing", 5, "A" + Up + F1 + Enter, "A", "A       ", 2},
        InputCase{"LowerCaseKept", 8, "aBc~" + Enter, "aBc~", "aBc~    ", 0},
        InputCase{"ControlCharactersRing", 5, "\t\x01" + Enter, "", "        ", 2},
        InputCase{"Code127IsAFieldCharacter", 5, "\x7f" + Enter, "\x7f", "\x7f       ", 0},
        InputCase{"Code128Rings", 5, "\x80" + Enter, "", "        ", 1},
        InputCase{"ZeroCapacity", 0, "1" + Enter, "", "        ", 1},
        InputCase{"EmptyEnter", 5, Enter, "", "        ", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// TEST_F can share the parameterised fixture as long as its body doesn't call GetParam(). The
// cursor goes from column 5 to 7 with the two digits, then back to 6.
TEST_F(InputLines, BackspaceLeavesTheCursorWhereTheCharacterWas) {
  GotoXY(5, 10);
  Type("12" + Bksp + Enter);
  Text s;
  InputLine(s, 5);
  EXPECT_EQ(WhereX(), 6);
  EXPECT_EQ(WhereY(), 10);
}

struct AskCase {
  const char* name;
  bool escAllowed;
  std::string keys;
  uint8_t answer;
  uint8_t shown;  // the character at the echo position afterwards
  int bells;
};
void PrintTo(const AskCase& c, std::ostream* os) { *os << c.name; }

class AskKeys : public ScreenTest, public ::testing::WithParamInterface<AskCase> {};

TEST_P(AskKeys, AnswerEchoAndBells) {
  const AskCase& c = GetParam();
  ByteSet allowed;
  allowed.set('N').set('Y');
  if (c.escAllowed) allowed.set(27);
  // Put away from the echo position (40, 7), so that the cursor checks below can tell an echo from
  // none.
  GotoXY(30, 12);
  SetTextAttr(0x3E);
  Type(c.keys);
  uint8_t answer = 0;
  AskKey(answer, allowed, 40, 7);
  EXPECT_EQ(answer, c.answer);
  EXPECT_EQ(CharAt(40, 7), c.shown);
  EXPECT_EQ(AttrAt(40, 7), c.shown == ' ' ? 0x07 : 0x3E);
  EXPECT_EQ(log_.bells, c.bells);
  EXPECT_EQ(WhereX(), c.shown == ' ' ? 30 : 40);  // back at the echo, or never moved
  EXPECT_EQ(WhereY(), c.shown == ' ' ? 12 : 7);
  EXPECT_TRUE(log_.UsedUp());
}

// A letter is upper-cased before it is looked up, so y matches the Y in the set. Enter is passed
// over silently, while other refused keys ring once. An allowed Esc ends the wait without echo or
// cursor movement.
INSTANTIATE_TEST_SUITE_P(
    Keys, AskKeys,
    ::testing::Values(AskCase{"LowerCaseAllowed", false, "y", 'Y', 'Y', 0},
                      AskCase{"RefusedThenAllowed", false, "qn", 'N', 'N', 1},
                      AskCase{"EnterIgnored", false, Enter + "Y", 'Y', 'Y', 0},
                      AskCase{"ExtendedRings", false, Down + "n", 'N', 'N', 1},
                      AskCase{"EscAllowedNoEcho", true, Esc, 27, ' ', 0},
                      AskCase{"EscRefusedWhenNotAllowed", false, Esc + "y", 'Y', 'Y', 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AskKeys, RefusedKeyStaysVisibleWhileWaiting) {
  ByteSet allowed;
  allowed.set('N').set('Y');
  Type("q");
  uint8_t answer = 0;
  // The script ends after the refused q, so the next read throws out of AskKey and shows the state
  // it waits in: 255 in the answer, the upper-cased key still on the screen.
  EXPECT_THROW(AskKey(answer, allowed, 40, 7), ProgramEnded);
  EXPECT_EQ(answer, 255);
  EXPECT_EQ(CharAt(40, 7), 'Q');
  EXPECT_EQ(log_.bells, 1);
}

}  // namespace
