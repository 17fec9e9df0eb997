// The key script of a headless run: every character is a key, line ends are skipped, and
// <NAME> stands for a named key or for <Snap>, a snapshot at the program's next key wait.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ScriptStep {
  bool snapshot = false;  // true: take a snapshot, type nothing
  uint8_t key = 0;        // the key byte typed (an extended key is two steps: 0, scan code)
};

// False with `error` set (naming the offending text) on an unknown or unclosed <NAME>.
bool ParseKeyScript(std::string_view text, std::vector<ScriptStep>& steps, std::string& error);
