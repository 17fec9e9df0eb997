#include "platform/pins/pin_recorder.h"

#include <algorithm>
#include <string>

namespace {

// The level of `pin` (1 high) from its register's value, -1 unknown.
int64_t PinLevel(const PortPin& pin, int value) {
  if (value < 0) return VcdWriter::Unknown;
  return ((value >> pin.bit) & 1) ^ (pin.inverted ? 1 : 0);
}
int64_t LevelOf(int volts) { return volts < 0 ? VcdWriter::Unknown : volts; }

}  // namespace

PinRecorder::PinRecorder(AdapterReading reading) : reading_(reading) {
  vcd_.BeginScope("port");
  for (size_t i = 0; i < PortPins.size(); ++i) pins_[i] = vcd_.AddVariable(PortPins[i].name, 1);
  lpt_ = vcd_.AddVariable("lpt", 8);
  vcd_.BeginScope("adapter");
  for (int k = 1; k <= 5; ++k) latch_[k] = vcd_.AddVariable("latch" + std::to_string(k), 8);
  supply_ = vcd_.AddVariable("supply", 1);
  vpp_ = vcd_.AddVariable("vpp", 1);
  program_ = vcd_.AddVariable("program", 1);
  oe_ = vcd_.AddVariable("oe", 1);
  drive_ = vcd_.AddVariable("drive", 1);
  clear_ = vcd_.AddVariable("clear", 1);
  clock_ = vcd_.AddVariable("clock", 1);
  supplyLevel_ = vcd_.AddVariable("supply_level", 8);
  vppLevel_ = vcd_.AddVariable("vpp_level", 8);
  mode_ = vcd_.AddVariable("mode", 8);
  option_ = vcd_.AddVariable("option", 8);
  address_ = vcd_.AddVariable("address", 16);
}

int64_t PinRecorder::RealClockTime(int64_t clock) {
  const bool pulse = PulseRunning();
  if (pulse && !pulseSeen_) pulseOffset_ = lastTime_ - lastClock_;
  pulseSeen_ = pulse;
  lastTime_ = std::max(pulse ? clock + pulseOffset_ : clock, lastTime_ + 1);
  lastClock_ = clock;
  return lastTime_;
}

bool PinRecorder::LatchesKnown(const PortState& port) const {
  for (int k = 1; k <= 5; ++k)
    if (port.latches[k] < 0) return false;
  return reading_.lines != nullptr;
}

void PinRecorder::Select(int lpt, int64_t microseconds) {
  if (lpt == current_) return;
  current_ = lpt;
  Show(microseconds);
}

void PinRecorder::WriteData(int lpt, uint8_t value, int64_t microseconds) {
  Select(lpt, microseconds);
  ports_[lpt - 1].data = value;
  Show(microseconds);
}

void PinRecorder::WriteControl(int lpt, uint8_t value, int64_t microseconds) {
  Select(lpt, microseconds);
  PortState& port = ports_[lpt - 1];
  // The adapter stores the data pins in the addressed latch at the rising edge of pin 16
  // (control bit 2, not inverted).
  const bool rising = (value & 0x04) != 0 && port.control >= 0 && (port.control & 0x04) == 0;
  port.control = value;
  if (rising && reading_.addressedLatch != nullptr && port.data >= 0) {
    const int latch = reading_.addressedLatch(value);
    if (latch >= 1 && latch <= 5) {
      port.latches[latch] = port.data;
      if (LatchesKnown(port)) {
        std::array<uint8_t, 6> bytes{};
        for (int k = 1; k <= 5; ++k) bytes[k] = static_cast<uint8_t>(port.latches[k]);
        const AdapterLineValues lines = reading_.lines(bytes);
        // The chip's address counter: cleared by a rising edge of the clear line, advanced
        // by one of the clock line (not wrapped: the chip's size is not known here).
        if (lines.clear && !port.clearHigh && port.linesKnown) port.address = 0;
        if (lines.clock && !port.clockHigh && port.linesKnown && port.address != VcdWriter::Unknown)
          port.address = (port.address + 1) & 0xFFFF;
        port.clearHigh = lines.clear;
        port.clockHigh = lines.clock;
        port.linesKnown = true;
      }
    }
  }
  Show(microseconds);
}

void PinRecorder::ReadStatus(int lpt, uint8_t value, int64_t microseconds) {
  Select(lpt, microseconds);
  ports_[lpt - 1].status = value;
  Show(microseconds);
}

void PinRecorder::Show(int64_t t) {
  const PortState& port = ports_[current_ - 1];
  vcd_.Change(lpt_, current_, t);
  for (size_t i = 0; i < PortPins.size(); ++i) {
    const PortPin& pin = PortPins[i];
    const int value = pin.reg == PinRegister::Data      ? port.data
                      : pin.reg == PinRegister::Control ? port.control
                                                         : port.status;
    vcd_.Change(pins_[i], PinLevel(pin, value), t);
  }
  for (int k = 1; k <= 5; ++k) vcd_.Change(latch_[k], port.latches[k] < 0 ? VcdWriter::Unknown : port.latches[k], t);
  if (!LatchesKnown(port)) {
    for (int variable : {supply_, vpp_, program_, oe_, drive_, clear_, clock_, supplyLevel_,
                         vppLevel_, mode_, option_})
      vcd_.Change(variable, VcdWriter::Unknown, t);
  } else {
    std::array<uint8_t, 6> bytes{};
    for (int k = 1; k <= 5; ++k) bytes[k] = static_cast<uint8_t>(port.latches[k]);
    const AdapterLineValues lines = reading_.lines(bytes);
    vcd_.Change(supply_, lines.supply, t);
    vcd_.Change(vpp_, lines.vpp, t);
    vcd_.Change(program_, lines.program, t);
    vcd_.Change(oe_, lines.oe, t);
    vcd_.Change(drive_, lines.drive, t);
    vcd_.Change(clear_, lines.clear, t);
    vcd_.Change(clock_, lines.clock, t);
    vcd_.Change(supplyLevel_, LevelOf(lines.supplyLevel), t);
    vcd_.Change(vppLevel_, LevelOf(lines.vppLevel), t);
    vcd_.Change(mode_, LevelOf(lines.mode), t);
    vcd_.Change(option_, LevelOf(lines.option), t);
  }
  vcd_.Change(address_, port.address, t);
}
