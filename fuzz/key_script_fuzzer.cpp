// libFuzzer target: the key-script parser. A script that parses is written back in a
// canonical form (every key that has a name by its name) and must parse to the same steps;
// a script that does not parse is refused with a one-line message.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/headless/key_script.h"

namespace {

// The name of an extended key's scan code, or of a plain key that the script cannot type
// as itself.
const char* ExtendedName(uint8_t scan) {
  switch (scan) {
    case 72: return "Up";      case 80: return "Down";  case 75: return "Left";
    case 77: return "Right";   case 71: return "Home";  case 79: return "End";
    case 73: return "PgUp";    case 81: return "PgDn";  case 82: return "Ins";
    case 83: return "Del";     case 119: return "C-Home"; case 117: return "C-End";
    case 30: return "Alt-A";
    default: break;
  }
  if (scan >= 59 && scan <= 68) {
    static const char* const f[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"};
    return f[scan - 59];
  }
  return nullptr;
}

std::string Canonical(const std::vector<ScriptStep>& steps) {
  std::string text;
  for (size_t i = 0; i < steps.size(); ++i) {
    const ScriptStep& step = steps[i];
    if (step.snapshot) {
      text += "<Snap>";
    } else if (step.key == 0 && i + 1 < steps.size() && !steps[i + 1].snapshot &&
               ExtendedName(steps[i + 1].key) != nullptr) {
      text += std::string("<") + ExtendedName(steps[++i].key) + ">";
    } else if (step.key == '<') {
      text += "<lt>";
    } else if (step.key == 13) {
      text += "<Enter>";
    } else if (step.key == '\n') {
      std::abort();  // a line end is never a key
    } else {
      text += static_cast<char>(step.key);
    }
  }
  return text;
}

bool Same(const std::vector<ScriptStep>& a, const std::vector<ScriptStep>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].snapshot != b[i].snapshot || (!a[i].snapshot && a[i].key != b[i].key)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<ScriptStep> steps;
  std::string error;
  if (!ParseKeyScript(text, steps, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  // Every character but a line end or a key name is one key: never more steps than bytes.
  if (steps.size() > text.size()) std::abort();
  std::vector<ScriptStep> again;
  if (!ParseKeyScript(Canonical(steps), again, error) || !Same(steps, again)) std::abort();
  return 0;
}
