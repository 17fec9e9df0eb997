/*
 * Turns key script text into a flat list of steps, one key byte or snapshot each. A single pass
 * copies plain characters as they are and looks bracketed names up in a table, where upper and
 * lower case must match. Parsing stops at the first bad name, and the steps gathered before it
 * stay in the caller's vector.
 */
#include "platform/headless/key_script.h"

#include <array>

namespace {

struct NamedKey {
  std::string_view name;
  uint8_t code;
  bool extended;  // typed as 0, then `code` (the scan code)
};

constexpr std::array<NamedKey, 28> NamedKeys = {{
    {"Enter", 13, false}, {"Esc", 27, false},    {"Bksp", 8, false},    {"Tab", 9, false},
    {"lt", '<', false},   {"Up", 72, true},      {"Down", 80, true},    {"Left", 75, true},
    {"Right", 77, true},  {"Home", 71, true},    {"End", 79, true},     {"PgUp", 73, true},
    {"PgDn", 81, true},   {"Ins", 82, true},     {"Del", 83, true},     {"C-Home", 119, true},
    {"C-End", 117, true}, {"Alt-A", 30, true},   {"F1", 59, true},      {"F2", 60, true},
    {"F3", 61, true},     {"F4", 62, true},      {"F5", 63, true},      {"F6", 64, true},
    {"F7", 65, true},     {"F8", 66, true},      {"F9", 67, true},      {"F10", 68, true},
}};

constexpr std::string_view SnapName = "Snap";

}  // namespace

bool ParseKeyScript(std::string_view text, std::vector<ScriptStep>& steps, std::string& error) {
  steps.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || c == '\r') continue;
    if (c != '<') {
      // Bytes are taken, not characters: a letter that UTF-8 spells in two bytes becomes two keys.
      steps.push_back({false, static_cast<uint8_t>(c)});
      continue;
    }
    // Stopping at a line end too keeps a forgotten > from swallowing the lines below.
    const size_t close = text.find_first_of(">\r\n", i + 1);
    if (close == std::string_view::npos || text[close] != '>') {
      error = "unclosed key name \"" + std::string(text.substr(i, close - i)) +
              "\" (type < as <lt>)";
      return false;
    }
    const std::string_view name = text.substr(i + 1, close - i - 1);
    i = close;
    if (name == SnapName) {
      steps.push_back({true, 0});
      continue;
    }
    bool known = false;
    for (const NamedKey& key : NamedKeys) {
      if (key.name != name) continue;
      // The 0 has to come first: <Up> becomes the steps 0 and 72.
      if (key.extended) steps.push_back({false, 0});
      steps.push_back({false, key.code});
      known = true;
      break;
    }
    if (!known) {
      error = "unknown key name <" + std::string(name) + ">";
      return false;
    }
  }
  return true;
}
