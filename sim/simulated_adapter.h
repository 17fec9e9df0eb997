// The simulated adapter with its chip, as one parallel port sees it: latches stored from
// control-register edges, the data lines shown on the status pins, the chip programmed by
// pulses, and every broken electrical rule logged as a trace line "fault TEXT".
// Times are microseconds on the run's clock (virtual in headless runs).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/timing.h"
#include "sim/adapter_lines.h"
#include "sim/electrical_rules.h"
#include "sim/simulated_chip.h"

// The identification the simulated adapter presents, digit index 0 first.
inline constexpr std::string_view SimulatedAdapterId = "47E08A25";

// One program pulse (the program line low, then high, under program conditions).
struct PulseRecord {
  uint16_t address;   // the chip's counter during the pulse
  Microseconds width; // from the falling to the rising edge
};

class SimulatedAdapter {
 public:
  using Clock = Microseconds (*)();

  SimulatedAdapter(SimulatedChip chip, std::string chipFile);

  // The port registers, with the values the PC writes and reads.
  void WriteData(uint8_t value);
  void WriteControl(uint8_t value);
  uint8_t ReadStatus() const;

  // The adapter leaves its identification lines undriven (reading Fh) until `count`
  // identifications (the select taken and given up again) have passed.
  void SetLateIdentifications(int count) { lateIdentifications_ = count; }

  // The clock that pulse widths are measured on; Now() unless a test sets its own.
  void SetClock(Clock clock) { clock_ = clock; }

  const SimulatedChip& Chip() const { return chip_; }
  SimulatedChip& Chip() { return chip_; }
  const LatchBytes& Latches() const { return latches_; }
  const SocketLines& Lines() const { return lines_; }
  // What the eight data lines carry now (FFh when nothing drives them).
  uint8_t DataLines() const;

  // Every program pulse in the order seen, short ones included; option pulses likewise.
  const std::vector<PulseRecord>& ProgramPulses() const { return programPulses_; }
  const std::vector<Microseconds>& OptionPulses() const { return optionPulses_; }
  void ClearPulseRecords();

  // The fault texts logged so far, in order (without the word "fault").
  const std::vector<std::string>& Faults() const { return faults_; }
  const std::string& ChipFile() const { return chipFile_; }

  // What the adapter holds between two register accesses besides its chip: the registers it
  // last saw, its latches and the pulse in progress. Plain bytes, so that a machine shared by
  // several processes can keep it in a file; the socket lines follow from the latches.
  struct Registers {
    uint8_t data = 0;
    uint8_t control = 0;
    LatchBytes latches = PowerOnLatches;
    LineRuleStates brokenRules{};
    Microseconds pulseStart{0};
    PulseKind pulseKind = PulseKind::None;
  };
  Registers SavedRegisters() const;
  void RestoreRegisters(const Registers& registers);

 private:
  void Store(int latch, uint8_t value);
  void EndPulse();
  void CheckLineRules();
  void Fault(std::string text);

  SimulatedChip chip_;
  std::string chipFile_;
  Clock clock_ = &Now;
  uint8_t data_ = 0;
  uint8_t control_ = 0;
  LatchBytes latches_ = PowerOnLatches;
  SocketLines lines_ = DecodeLatches(PowerOnLatches);
  LineRuleStates brokenRules_{};
  // The program line's low phase in progress: when it began and what it will do (None once
  // the lines it began with have changed).
  int lateIdentifications_ = 0;
  int identificationsEnded_ = 0;
  Microseconds pulseStart_{0};
  PulseKind pulseKind_ = PulseKind::None;
  std::vector<PulseRecord> programPulses_;
  std::vector<Microseconds> optionPulses_;
  std::vector<std::string> faults_;
};
