// The key decoder turns terminal input into the DOS key codes the program reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <string_view>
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
  TerminalInput ReadFollowing() override { return Take(); }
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
      {"Ctrl-End as clear to end of line or screen", {Key(KEY_EOL), Key(KEY_EOS)},
       {0, 117, 0, 117}},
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
      // U+00E1 in a UTF-8 locale, byte E1h elsewhere: the same value from the key source.
      {"Alt-A as a or A with bit 7 set", {Char(0xE1), Char(0xC1)}, {0, 30, 0, 30}},
      {"other letters with bit 7 set stay characters", {Char(0xE2), Char(0xE9), Char(0xC4)},
       {131, 130, 142}},
      {"Esc then Alt-A in the meta form", {Char(27), Char(0xE1)}, {27, 0, 30}},
      // mlterm sends UTF-8 whatever the locale: under LANG=C the key source gives its bytes.
      {"Alt-A as mlterm sends it under LANG=C", {Char(0xC3), Char(0xA1), Char(0xC3), Char(0x81)},
       {0, 30, 0, 30}},
      {"other UTF-8 pairs under LANG=C are their characters", {Char(0xC3), Char(0xA9), Char(0xC2),
       Char(0xA3)}, {130, 156}},
      {"a UTF-8 lead byte without its second byte has no key", {Char(0xC3), Char('x'), Char(0xC3)},
       {'x'}},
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

TEST(TerminalKeyDecoder, CtrlHomeAndEndByTheirTerminfoNames) {
  // Terminal descriptions give these keys codes of their own, known only by name.
  constexpr int kDescribedHome = KEY_MAX + 32, kDescribedEnd = KEY_MAX + 27;
  ScriptedInput input({Key(kDescribedHome), Key(kDescribedEnd), Key(KEY_MAX + 40)});
  input.names = {{kDescribedHome, "kHOM5"}, {kDescribedEnd, "kEND5"}, {KEY_MAX + 40, "kHOM3"}};
  KeyDecoder decoder(input);
  EXPECT_EQ(DecodeAll(decoder), (std::vector<int>{0, 119, 0, 117}));
}

// What a terminal sends when its description does not list the key: Esc and the rest of the
// sequence as plain characters.
std::vector<TerminalInput> Raw(std::string_view text) {
  std::vector<TerminalInput> inputs;
  for (char c : text) inputs.push_back(Char(static_cast<unsigned char>(c)));
  return inputs;
}

TEST(TerminalKeyDecoder, EscapeSequencesOfCommonTerminals) {
  struct SequenceCase {
    const char* terminal;
    const char* sequence;
    std::vector<int> bytes;
  };
  const std::vector<SequenceCase> cases = {
      // Arrows in normal and application cursor mode.
      {"xterm, VTE, tmux, screen, linux", "\033[A\033[B\033[C\033[D", {0, 72, 0, 80, 0, 77, 0, 75}},
      {"xterm, VTE, tmux, vt100 (application)", "\033OA\033OB\033OC\033OD",
       {0, 72, 0, 80, 0, 77, 0, 75}},
      // Home and End.
      {"xterm, VTE", "\033[H\033[F\033OH\033OF", {0, 71, 0, 79, 0, 71, 0, 79}},
      {"tmux, screen, linux", "\033[1~\033[4~", {0, 71, 0, 79}},
      {"rxvt", "\033[7~\033[8~", {0, 71, 0, 79}},
      // PgUp, PgDn, Ins, Del.
      {"all", "\033[5~\033[6~\033[2~\033[3~", {0, 73, 0, 81, 0, 82, 0, 83}},
      // Ctrl-Home and Ctrl-End.
      {"xterm, VTE, tmux", "\033[1;5H\033[1;5F", {0, 119, 0, 117}},
      {"rxvt", "\033[7^\033[8^", {0, 119, 0, 117}},
      // F1 to F10.
      {"xterm, VTE, tmux F1-F4", "\033OP\033OQ\033OR\033OS", {0, 59, 0, 60, 0, 61, 0, 62}},
      {"rxvt, VT220 F1-F5", "\033[11~\033[12~\033[13~\033[14~\033[15~",
       {0, 59, 0, 60, 0, 61, 0, 62, 0, 63}},
      {"F6-F10", "\033[17~\033[18~\033[19~\033[20~\033[21~", {0, 64, 0, 65, 0, 66, 0, 67, 0, 68}},
      {"linux F1-F5", "\033[[A\033[[B\033[[C\033[[D\033[[E", {0, 59, 0, 60, 0, 61, 0, 62, 0, 63}},
      {"keypad Enter", "\033OM", {13}},
      // Sequences of keys the program does not use are read whole: one key of their own.
      {"Ctrl-Up (xterm)", "\033[1;5A7", {0, 0xFF, '7'}},
      {"Ctrl-Alt-Shift-Up (xterm)", "\033[1;8A", {0, 0xFF}},
      {"F11 (xterm)", "\033[23~x", {0, 0xFF, 'x'}},
      {"an intermediate byte", "\033[ @q", {0, 0xFF, 'q'}},
      {"keypad 5 (SS3)", "\033Ou", {0, 0xFF}},
      {"Alt-[ cut short", "\033[", {0, 0xFF}},
      {"a control character ends a sequence", "\033[1\rz", {0, 0xFF, 13, 'z'}},
      {"far too long", "\033[111111111111111111111111111111111111111A", {0, 0xFF}},
  };
  for (const SequenceCase& c : cases) {
    ScriptedInput input(Raw(c.sequence));
    KeyDecoder decoder(input);
    EXPECT_EQ(DecodeAll(decoder), c.bytes) << c.terminal;
  }
}

// A key the terminal description lists, arriving inside a sequence, is kept.
TEST(TerminalKeyDecoder, AListedKeyInsideASequenceIsKept) {
  std::vector<TerminalInput> inputs = Raw("\033[1");
  inputs.push_back(Key(KEY_UP));
  ScriptedInput input(inputs);
  KeyDecoder decoder(input);
  EXPECT_EQ(DecodeAll(decoder), (std::vector<int>{0, 0xFF, 0, 72}));
}

namespace {

// A terminal description loaded as the program's screen would load it (on /dev/null: only
// its key table is used).
class Description {
 public:
  explicit Description(const char* name)
      : out_(std::fopen("/dev/null", "w")), in_(std::fopen("/dev/null", "r")),
        screen_(out_ && in_ ? newterm(name, out_, in_) : nullptr) {
    if (screen_ != nullptr) keypad(stdscr, TRUE);
  }
  ~Description() {
    if (screen_ != nullptr) {
      endwin();
      delscreen(screen_);
    }
    if (out_) std::fclose(out_);
    if (in_) std::fclose(in_);
  }
  bool Loaded() const { return screen_ != nullptr; }
  // The string the description lists for `capability`, empty if none.
  std::string String(const char* capability) const {
    const char* text = tigetstr(capability);
    return text == nullptr || text == reinterpret_cast<const char*>(-1) ? "" : text;
  }
  // What the program reads when the terminal sends `sequence`: curses' key for it where the
  // description binds one, else its bytes, through the decoder.
  std::vector<int> Typed(const std::string& sequence) const {
    ScriptedInput input({});
    const int code = key_defined(sequence.c_str());
    if (code > 0) {
      input = ScriptedInput({Key(code)});
      input.names[static_cast<uint32_t>(code)] = keyname(code);
    } else {
      input = ScriptedInput(Raw(sequence));
    }
    KeyDecoder decoder(input);
    return DecodeAll(decoder);
  }

 private:
  FILE* out_;
  FILE* in_;
  SCREEN* screen_;
};

}  // namespace

// Every key capability of the keys the program uses, in the descriptions of common
// terminals, arrives as its key: Home and End also as the keypad's corners and as Find and
// Select, Ctrl-Home and Ctrl-End under every name a description gives them.
TEST(TerminalKeyDecoder, KeysThatCommonTerminalDescriptionsList) {
  const std::vector<int> home{0, 71}, end{0, 79}, pgUp{0, 73}, pgDn{0, 81}, ctrlHome{0, 119},
      ctrlEnd{0, 117};
  struct CapabilityKey {
    const char* capability;
    std::vector<int> bytes;
  };
  const std::vector<CapabilityKey> capabilities = {
      {"kcuu1", {0, 72}}, {"kcud1", {0, 80}}, {"kcub1", {0, 75}}, {"kcuf1", {0, 77}},
      {"khome", home},    {"kend", end},      {"ka1", home},      {"kc1", end},
      {"kfnd", home},     {"kslt", end},      {"kpp", pgUp},      {"knp", pgDn},
      {"ka3", pgUp},      {"kc3", pgDn},      {"kich1", {0, 82}}, {"kdch1", {0, 83}},
      {"kbs", {8}},       {"kent", {13}},     {"kf1", {0, 59}},   {"kf2", {0, 60}},
      {"kf3", {0, 61}},   {"kf4", {0, 62}},   {"kf5", {0, 63}},   {"kf6", {0, 64}},
      {"kf7", {0, 65}},   {"kf8", {0, 66}},   {"kf9", {0, 67}},   {"kf10", {0, 68}},
      {"kHOM5", ctrlHome}, {"kEND5", ctrlEnd},
  };
  // Keys particular to a description, with the sequence it lists for them; no capability:
  // Ctrl-Home and Ctrl-End where the description does not list them, as the terminal sends
  // them all the same.
  struct Row {
    const char* description;
    const char* capability;
    const char* sequence;
    std::vector<int> bytes;
  };
  const std::vector<Row> particular = {
      {"xterm", "kHOM5", "\033[1;5H", ctrlHome},
      {"xterm", "kEND5", "\033[1;5F", ctrlEnd},
      {"xterm-256color", "kEND5", "\033[1;5F", ctrlEnd},
      {"tmux-256color", "kEND5", "\033[1;5F", ctrlEnd},
      {"rxvt-unicode", "kHOM5", "\033[7^", ctrlHome},
      {"rxvt-unicode", "kel", "\033[8^", ctrlEnd},  // also its kEND5
      {"rxvt-unicode-256color", "kel", "\033[8^", ctrlEnd},
      {"rxvt", "kel", "\033[8^", ctrlEnd},
      {"st", "ked", "\033[1;5F", ctrlEnd},
      {"st-256color", "ked", "\033[1;5F", ctrlEnd},
      {"st", "kel", "\033[1;2F", {}},  // Shift-End: no key of the program
      {"st", nullptr, "\033[1;5H", ctrlHome},
      {"st", "khome", "\033[1~", home},
      {"screen", "khome", "\033[1~", home},
      {"screen", "kend", "\033[4~", end},
      {"screen", nullptr, "\033[1;5H", ctrlHome},
      {"screen", nullptr, "\033[1;5F", ctrlEnd},
      {"linux", "kf1", "\033[[A", {0, 59}},
      {"linux", "kf5", "\033[[E", {0, 63}},
      {"linux", nullptr, "\033[1;5H", ctrlHome},
      {"vt100", "kf5", "\033Ot", {0, 63}},
      {"vt100", "kbs", "\b", {8}},
      {"vt100", nullptr, "\033[1;5F", ctrlEnd},
      {"putty", "kf1", "\033[11~", {0, 59}},
  };
  const char* const descriptions[] = {
      "xterm",        "xterm-256color", "rxvt-unicode", "rxvt-unicode-256color", "rxvt",
      "st",           "st-256color",    "screen",       "screen-256color",       "tmux",
      "tmux-256color", "screen.xterm-256color", "linux", "vt100",  "vt220",   "putty",
      "putty-256color", "mlterm",       "kitty",        "alacritty",   "gnome", "konsole",
      "vte-256color",
  };
  for (const char* name : descriptions) {
    SCOPED_TRACE(name);
    const Description description(name);
    ASSERT_TRUE(description.Loaded())
        << "no terminal description " << name
        << " (scripts/install-deps --tests installs them, with ncurses-term)";
    for (const CapabilityKey& entry : capabilities) {
      const std::string sequence = description.String(entry.capability);
      if (sequence.empty()) continue;
      EXPECT_EQ(description.Typed(sequence), entry.bytes) << entry.capability;
    }
    for (const Row& row : particular) {
      if (std::string_view(row.description) != name) continue;
      const std::string what = row.capability != nullptr ? row.capability : row.sequence + 1;
      if (row.capability != nullptr) {
        EXPECT_EQ(description.String(row.capability), row.sequence) << what;
      }
      EXPECT_EQ(description.Typed(row.sequence), row.bytes) << what;
    }
  }
  // Every row names a description that the loop went through.
  for (const Row& row : particular)
    EXPECT_NE(std::find_if(std::begin(descriptions), std::end(descriptions),
                           [&](const char* name) {
                             return std::string_view(name) == row.description;
                           }),
              std::end(descriptions))
        << row.description;
}
