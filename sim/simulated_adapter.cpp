#include "sim/simulated_adapter.h"

#include <cstdio>
#include <utility>

#include "platform/pc/trace.h"
#include "sim/status_pins.h"

namespace {

constexpr uint8_t LatchClockBit = 0x04;  // control bit 2: stores on its rising edge, and
                                         // selects the low half of the data on the pins

uint8_t HexDigitValue(char digit) {
  // Takes 0-9 and capital A-F only: 'E' gives 14.
  return static_cast<uint8_t>(digit <= '9' ? digit - '0' : digit - 'A' + 10);
}

}  // namespace

SimulatedAdapter::SimulatedAdapter(SimulatedChip chip, std::string chipFile)
    : chip_(std::move(chip)), chipFile_(std::move(chipFile)) {}

void SimulatedAdapter::WriteData(uint8_t value) { data_ = value; }

// The data must be written before the edge, since the edge stores what `data_` holds then.
// Example: going from 00h to 0Dh raises bit 2 with selection bits 1, 0, 1, which stores into latch
// 2.
void SimulatedAdapter::WriteControl(uint8_t value) {
  const bool rising = !(control_ & LatchClockBit) && (value & LatchClockBit);
  control_ = value;
  if (!rising) return;
  const int latch = AddressedLatch(value);
  if (latch != 0) Store(latch, data_);
}

uint8_t SimulatedAdapter::DataLines() const {
  uint8_t lines = 0xFF;  // pulled high where nothing drives them
  if (ChipDrivesOutputs(lines_)) lines &= chip_.memory[chip_.address];
  if (lines_.dataDriveOn) lines &= latches_[5];  // both at once: a low wins
  return lines;
}

uint8_t SimulatedAdapter::ReadStatus() const {
  uint8_t pins = 0x0F;
  if (lines_.readPathOn) {
    const bool lowHalf = control_ & LatchClockBit;
    // The identification digit appears only while the clock bit is high; with it low, the high
    // half of the data lines is shown even when the identification is selected.
    if (lowHalf && lines_.identificationSelected) {
      if (identificationsEnded_ >= lateIdentifications_)
        pins = HexDigitValue(SimulatedAdapterId[lines_.identificationIndex]);
    } else {
      const uint8_t data = DataLines();
      pins = lowHalf ? (data & 0x0F) : (data >> 4);
    }
  }
  return StatusFromPins(pins);
}

SimulatedAdapter::Registers SimulatedAdapter::SavedRegisters() const {
  return {data_, control_, latches_, brokenRules_, pulseStart_, pulseKind_};
}

// Assigns the latches directly instead of going through Store, so restoring causes no counter
// edges, pulses or faults.
void SimulatedAdapter::RestoreRegisters(const Registers& registers) {
  data_ = registers.data;
  control_ = registers.control;
  latches_ = registers.latches;
  lines_ = DecodeLatches(latches_);
  brokenRules_ = registers.brokenRules;
  pulseStart_ = registers.pulseStart;
  pulseKind_ = registers.pulseKind;
}

void SimulatedAdapter::ClearPulseRecords() {
  programPulses_.clear();
  optionPulses_.clear();
}

void SimulatedAdapter::Store(int latch, uint8_t value) {
  const SocketLines before = lines_;
  latches_[latch] = value;
  lines_ = DecodeLatches(latches_);

  // Clear and clock share latch 2, so one store can raise both; the clear is then applied before
  // the advance.
  if (!before.clearLineHigh && lines_.clearLineHigh) ClearCounter(chip_);
  if (!before.clockLineHigh && lines_.clockLineHigh) AdvanceCounter(chip_);
  if (before.identificationSelected && !lines_.identificationSelected) ++identificationsEnded_;

  if (before.programLineHigh && !lines_.programLineHigh) {
    pulseStart_ = clock_();
    // The kind is judged from the lines as they stand after the fall, including other bits changed
    // by the same store.
    pulseKind_ = PulseKindFor(lines_);
  } else if (!lines_.programLineHigh) {
    // The lines changed during the pulse: it no longer does what it began to do.
    if (PulseKindFor(lines_) != pulseKind_) pulseKind_ = PulseKind::None;
  } else if (!before.programLineHigh) {
    // The line has just gone from low to high.
    EndPulse();
  }
  CheckLineRules();
}

void SimulatedAdapter::EndPulse() {
  const Microseconds width = clock_() - pulseStart_;
  switch (pulseKind_) {
    case PulseKind::Program:
      programPulses_.push_back({chip_.address, width});
      // A short pulse is recorded and logged as a fault but leaves the chip's memory alone.
      if (width.count() < MinProgramPulseMicroseconds) {
        char detail[48];
        std::snprintf(detail, sizeof detail, " (%lld us at %04X)",
                      static_cast<long long>(width.count()), unsigned{chip_.address});
        Fault(std::string(FaultText(ElectricalRule::ShortPulse)) + detail);
      } else {
        // The byte programmed is what latch 5 holds when the pulse ends.
        ApplyProgramPulse(chip_, latches_[5]);
      }
      break;
    case PulseKind::Protect:
    case PulseKind::LowNoise:
      optionPulses_.push_back(width);
      // An option pulse can only set its bit. One that is too short is recorded without a fault.
      if (width.count() >= MinOptionPulseMicroseconds) {
        (pulseKind_ == PulseKind::Protect ? chip_.protect : chip_.lowNoise) = true;
      }
      break;
    case PulseKind::None:
      break;
  }
  pulseKind_ = PulseKind::None;
}

void SimulatedAdapter::CheckLineRules() {
  const LineRuleStates now = BrokenLineRules(lines_);
  for (size_t i = 0; i < LineRules.size(); ++i) {
    // Only the change from kept to broken is logged, so a rule must be kept again before it can be
    // logged anew.
    if (now[i] && !brokenRules_[i]) Fault(std::string(FaultText(LineRules[i])));
  }
  brokenRules_ = now;
}

void SimulatedAdapter::Fault(std::string text) {
  // The trace comes first because the next line moves `text` away.
  if (TraceEnabled()) TraceLine("fault " + text);
  faults_.push_back(std::move(text));
}
