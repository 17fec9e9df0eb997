// The pins of a PC parallel port as a VCD: scope `port` with the DB-25 pins (the eight data
// pins and the four control pins as levels at the connector, the port's inversions
// resolved; the five status pins as last read), and scope `adapter` with the adapter's
// lines decoded from those pins by the latch protocol. Times are microseconds from the
// port's opening, given by the caller with each event.
//
// One recording follows the port the program drives: when its accesses move to another LPT,
// the pins show that port's last known levels, and `lpt` says which port it is.
#pragma once
#include <array>
#include <cstdint>

#include "platform/pins/port_pins.h"
#include "platform/pins/vcd_writer.h"

// The adapter's lines as its latches set them. Levels are nominal volts; a negative level is
// an encoding that defines none (both bits of a three-level line low, say).
struct AdapterLineValues {
  bool supply = false;   // the supply switch is on
  bool vpp = false;      // the programming-voltage switch is on
  bool program = true;   // program line level
  bool oe = true;        // output-enable line level
  bool drive = false;    // latch 5 drives the chip's data lines
  bool clear = true;     // address-counter clear line level
  bool clock = true;     // address-counter clock line level
  int supplyLevel = 5;
  int vppLevel = 12;
  int mode = 5;
  int option = 5;
};

// How the adapter reads the pins: which latch a control-register value addresses (0: none),
// and what latch bytes [1..5] mean. The composition root passes the adapter's model.
struct AdapterReading {
  int (*addressedLatch)(uint8_t control) = nullptr;
  AdapterLineValues (*lines)(const std::array<uint8_t, 6>& latches) = nullptr;
};

class PinRecorder {
 public:
  explicit PinRecorder(AdapterReading reading);

  // `lpt` 1 to 3. Values are the PC register values, as written or read.
  void WriteData(int lpt, uint8_t value, int64_t microseconds);
  void WriteControl(int lpt, uint8_t value, int64_t microseconds);
  void ReadStatus(int lpt, uint8_t value, int64_t microseconds);

  // On the real clock: the time to record the next access at, given the clock's time.
  // Accesses closer than 1 us get 1 us apart, so that no edge is lost; that spacing may
  // lengthen a program pulse in the record but never shortens one: while the program line
  // is low the time runs at least as far ahead of the clock as at the pulse's start.
  int64_t RealClockTime(int64_t clockMicroseconds);

  VcdWriter& Writer() { return vcd_; }
  // The program line of the port shown is low: a pulse runs.
  bool PulseRunning() const { return vcd_.Value(program_) == 0; }

 private:
  static constexpr int Unknown = -1;
  struct PortState {
    int data = Unknown;
    int control = Unknown;
    int status = Unknown;
    std::array<int, 6> latches{Unknown, Unknown, Unknown, Unknown, Unknown, Unknown};
    int64_t address = VcdWriter::Unknown;
    bool clearHigh = false;
    bool clockHigh = false;
    bool linesKnown = false;  // clearHigh and clockHigh hold the lines' levels
  };
  void Select(int lpt, int64_t microseconds);
  void Show(int64_t microseconds);
  bool LatchesKnown(const PortState& port) const;

  AdapterReading reading_;
  VcdWriter vcd_;
  std::array<PortState, 3> ports_{};
  int current_ = 0;  // the LPT shown; 0 before the first access
  int64_t lastTime_ = -1;     // the time given to the last access (real clock)
  int64_t lastClock_ = 0;     // the clock's time at it
  int64_t pulseOffset_ = 0;   // how far the time ran ahead of the clock at the pulse's start
  bool pulseSeen_ = false;    // the program line was low at the last access
  // Variable handles.
  int lpt_ = 0;
  std::array<int, PortPins.size()> pins_{};  // the variables of PortPins, row for row
  std::array<int, 6> latch_{};
  int supply_ = 0, vpp_ = 0, program_ = 0, oe_ = 0, drive_ = 0, clear_ = 0, clock_ = 0;
  int supplyLevel_ = 0, vppLevel_ = 0, mode_ = 0, option_ = 0, address_ = 0;
};
