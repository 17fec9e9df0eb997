// The key decoder turns terminal input into the DOS key codes the program reads.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <vector>

#include "platform/terminal/curses_wide.h"
#include "platform/terminal/key_decoder.h"

namespace {

using Kind = TerminalInput::Kind;

TerminalInput Char(uint32_t c) { return {Kind::Character, c}; }
TerminalInput Key(int code) { return {Kind::FunctionKey, static_cast<uint32_t>(code)}; }

// Plays back a fixed list of inputs; an empty queue reads as "nothing arrived".
class ScriptedInput final : public TerminalInputSource {
 public:
  explicit ScriptedInput(std::vector<TerminalInput> inputs) : inputs_(inputs.begin(), inputs.end()) {}
  TerminalInput Read() override { return Take(); }
  TerminalInput ReadNoWait() override { return Take(); }
  std::string KeyName(uint32_t code) override {
    auto found = names.find(code);
    return found == names.end() ? "" : found->second;
  }
  std::map<uint32_t, std::string> names;

 private:
  TerminalInput Take() {
    if (inputs_.empty()) return {};
    TerminalInput next = inputs_.front();
    inputs_.pop_front();
    return next;
  }
  std::deque<TerminalInput> inputs_;
};

// The key bytes the program would read (extended keys as 0 and the scan code), until
// the input is used up.
std::vector<int> DecodeAll(KeyDecoder& decoder) {
  std::vector<int> bytes;
  for (int guard = 0; guard < 32; ++guard) {
    const DecodedInput decoded = decoder.Next();
    if (decoded.kind == DecodedInput::Kind::Resize) bytes.push_back(-1);
    if (decoded.kind != DecodedInput::Kind::Key) continue;
    bytes.push_back(decoded.key.code);
    if (decoded.key.code == 0) bytes.push_back(decoded.key.scan);
  }
  return bytes;
}

struct Case {
  const char* what;
  std::vector<TerminalInput> input;
  std::vector<int> bytes;
};

}  // namespace

TEST(TerminalKeyDecoder, GivesDosCodes) {
  const std::vector<Case> cases = {
      {"arrows", {Key(KEY_UP), Key(KEY_DOWN), Key(KEY_LEFT), Key(KEY_RIGHT)},
       {0, 72, 0, 80, 0, 75, 0, 77}},
      {"paging and editing keys",
       {Key(KEY_HOME), Key(KEY_END), Key(KEY_PPAGE), Key(KEY_NPAGE), Key(KEY_IC), Key(KEY_DC)},
       {0, 71, 0, 79, 0, 73, 0, 81, 0, 82, 0, 83}},
      {"keypad corners", {Key(KEY_A1), Key(KEY_C1), Key(KEY_A3), Key(KEY_C3)},
       {0, 71, 0, 79, 0, 73, 0, 81}},
      {"F1, F10", {Key(KEY_F(1)), Key(KEY_F(10))}, {0, 59, 0, 68}},
      {"F11 has no DOS key", {Key(KEY_F(11)), Char('x')}, {'x'}},
      {"backspace in every form", {Key(KEY_BACKSPACE), Char(127), Char(8)}, {8, 8, 8}},
      {"enter in every form", {Char(13), Char(10), Key(KEY_ENTER)}, {13, 13, 13}},
      {"plain characters", {Char('a'), Char('Z'), Char(' '), Char(9)}, {'a', 'Z', ' ', 9}},
      {"code page 437 letters", {Char(U'\u00E9'), Char(U'\u00C4')}, {130, 142}},
      {"characters outside code page 437 are dropped", {Char(U'\u20AC'), Char('q')}, {'q'}},
      {"a nul character would start an extended key: dropped", {Char(0), Char('q')}, {'q'}},
      {"Esc alone", {Char(27)}, {27}},
      {"Alt-A as Esc a or Esc A", {Char(27), Char('a'), Char(27), Char('A')}, {0, 30, 0, 30}},
      {"Esc then another key keeps both", {Char(27), Char('x'), Char(27), Key(KEY_UP)},
       {27, 'x', 27, 0, 72}},
      {"two Esc are two keys", {Char(27), Char(27), Char('a')}, {27, 0, 30}},
      {"a resize is reported, not typed", {Key(KEY_RESIZE), Char('k')}, {-1, 'k'}},
  };
  for (const Case& c : cases) {
    ScriptedInput input(c.input);
    KeyDecoder decoder(input);
    EXPECT_EQ(DecodeAll(decoder), c.bytes) << c.what;
  }
}

TEST(TerminalKeyDecoder, CtrlHomeAndEndByNameOrByOwnCode) {
  // Terminal descriptions give these keys codes of their own, known only by name; where the
  // description lacks them the backend defines its own codes.
  constexpr int kDescribedHome = KEY_MAX + 32, kDescribedEnd = KEY_MAX + 27;
  constexpr int kOwnHome = KEY_MAX + 1024, kOwnEnd = KEY_MAX + 1025;
  ScriptedInput input({Key(kDescribedHome), Key(kDescribedEnd), Key(kOwnHome), Key(kOwnEnd),
                       Key(KEY_MAX + 40)});
  input.names = {{kDescribedHome, "kHOM5"}, {kDescribedEnd, "kEND5"}, {KEY_MAX + 40, "kHOM3"}};
  KeyDecoder decoder(input);
  decoder.AddFunctionKey(kOwnHome, {0, 119});
  decoder.AddFunctionKey(kOwnEnd, {0, 117});
  EXPECT_EQ(DecodeAll(decoder), (std::vector<int>{0, 119, 0, 117, 0, 119, 0, 117}));
}
