/*
 * Judges three line rules from one set of socket lines, keeping no state.
 */
#include "sim/electrical_rules.h"

#include "sim/simulated_chip.h"

// The order must match LineRules, whose index picks the fault text.
LineRuleStates BrokenLineRules(const SocketLines& lines) {
  return {lines.optionLine == LevelBothBitsLow, lines.modeLine == LevelBothBitsLow,
          lines.dataDriveOn && ChipDrivesOutputs(lines)};
}
