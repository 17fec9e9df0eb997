/*
 * Turns a port's register accesses into VCD value changes for its pins and for the adapter lines
 * decoded from them. An access first makes its port the one shown, then updates what is remembered
 * of that port, then passes the whole picture to the VCD writer. Control writes also follow the
 * adapter's latches and, through them, the chip's address count. On the real clock, the caller
 * must ask for an access's time before recording that access.
 */
#include "platform/pin_recorder.h"

#include <algorithm>
#include <string>

namespace {

int64_t BitOf(int value, int bit) {
  return value < 0 ? VcdWriter::Unknown : (value >> bit) & 1;
}
// An inverted bit: the port inverts control bits 0, 1, 3 and status bit 7 at the connector.
int64_t InvertedBitOf(int value, int bit) {
  return value < 0 ? VcdWriter::Unknown : ((value >> bit) & 1) ^ 1;
}
int64_t LevelOf(int volts) { return volts < 0 ? VcdWriter::Unknown : volts; }

}  // namespace

PinRecorder::PinRecorder(AdapterReading reading) : reading_(reading) {
  vcd_.BeginScope("port");
  for (int bit = 0; bit < 8; ++bit) {
    // Appended rather than "d" + ..., which GCC 12's -Wrestrict misreads in Release builds.
    std::string name = "d";
    name += std::to_string(bit);
    data_[bit] = vcd_.AddVariable(name, 1);
  }
  nstrobe_ = vcd_.AddVariable("nstrobe", 1);
  nautofd_ = vcd_.AddVariable("nautofd", 1);
  ninit_ = vcd_.AddVariable("ninit", 1);
  nselectin_ = vcd_.AddVariable("nselectin", 1);
  nack_ = vcd_.AddVariable("nack", 1);
  busy_ = vcd_.AddVariable("busy", 1);
  paperout_ = vcd_.AddVariable("paperout", 1);
  select_ = vcd_.AddVariable("select", 1);
  nerror_ = vcd_.AddVariable("nerror", 1);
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

// The first call that finds the program line low comes right after the access that lowered it, so
// the lead kept is that of the falling edge. Say that edge was recorded at 105 with the clock at
// 103: the lead is 2, and the access that ends the pulse at clock 153 gets 155. The record then
// shows the 50 us that passed, where plain clock time would show 48.
int64_t PinRecorder::RealClockTime(int64_t clock) {
  const bool pulse = PulseRunning();
  if (pulse && !pulseSeen_) pulseOffset_ = lastTime_ - lastClock_;
  pulseSeen_ = pulse;
  lastTime_ = std::max(pulse ? clock + pulseOffset_ : clock, lastTime_ + 1);
  lastClock_ = clock;
  return lastTime_;
}

// The lines are decoded from all five latches together, so they stay unknown until each latch has
// been stored once. The test of the callback keeps the callers from calling through a null
// pointer.
bool PinRecorder::LatchesKnown(const PortState& port) const {
  for (int k = 1; k <= 5; ++k)
    if (port.latches[k] < 0) return false;
  return reading_.lines != nullptr;
}

// Shows the newly chosen port's old levels before its new value is stored, at the same time stamp.
// The callers index the ports with lpt unchecked, so it must be 1 to 3.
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
  // Must follow the edge test, which needs the old value. The first control write counts as no
  // edge, because the level before it is unknown.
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
        // Runs after the clear test, so a latch store that raises both lines leaves the address at
        // 1. Until a clear has been seen the count has no known start and stays unknown; FFFFh is
        // followed by 0.
        if (lines.clock && !port.clockHigh && port.linesKnown && port.address != VcdWriter::Unknown)
          port.address = (port.address + 1) & 0xFFFF;
        // Kept for the next latch store to compare with. The first decoded store just fills these
        // in, as there are no earlier levels to make an edge of.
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
  for (int bit = 0; bit < 8; ++bit) vcd_.Change(data_[bit], BitOf(port.data, bit), t);
  // Control value 04h shows all four control pins high: bits 0, 1 and 3 are clear and get
  // inverted, bit 2 is set and passes as it is.
  vcd_.Change(nstrobe_, InvertedBitOf(port.control, 0), t);
  vcd_.Change(nautofd_, InvertedBitOf(port.control, 1), t);
  vcd_.Change(ninit_, BitOf(port.control, 2), t);
  vcd_.Change(nselectin_, InvertedBitOf(port.control, 3), t);
  vcd_.Change(nack_, BitOf(port.status, 6), t);
  vcd_.Change(busy_, InvertedBitOf(port.status, 7), t);
  vcd_.Change(paperout_, BitOf(port.status, 5), t);
  vcd_.Change(select_, BitOf(port.status, 4), t);
  vcd_.Change(nerror_, BitOf(port.status, 3), t);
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
