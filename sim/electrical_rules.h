// The electrical rules a driver must never break, and the fault texts the simulator logs.
// A rule is logged when it becomes broken, not again while it stays broken.
#pragma once
#include <array>
#include <string_view>

#include "sim/adapter_lines.h"

enum class ElectricalRule { OptionBitsBothLow, ModeBitsBothLow, DriveAgainstChip, ShortPulse };

inline constexpr std::array<std::string_view, 4> FaultTexts = {
    "option line: both bits 0",
    "mode line: both bits 0",
    "data drive on while the chip drives its outputs",
    "program pulse shorter than 1 ms",
};

inline std::string_view FaultText(ElectricalRule rule) {
  return FaultTexts[static_cast<int>(rule)];
}

// The rules that are states of the lines (the short pulse is an event, judged at the
// pulse's end), with whether each is broken now.
inline constexpr std::array<ElectricalRule, 3> LineRules = {
    ElectricalRule::OptionBitsBothLow, ElectricalRule::ModeBitsBothLow,
    ElectricalRule::DriveAgainstChip};
using LineRuleStates = std::array<bool, LineRules.size()>;

LineRuleStates BrokenLineRules(const SocketLines& lines);
