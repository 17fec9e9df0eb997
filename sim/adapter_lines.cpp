#include "sim/adapter_lines.h"

namespace {

bool Bit(uint8_t value, int bit) { return (value >> bit) & 1; }

// Option line bits (L1.5, L3.3): 1,0 = 0; 1,1 = 5; 0,1 = 12.
int OptionLevel(bool l15, bool l33) {
  if (l15) return l33 ? 5 : 0;
  return l33 ? 12 : LevelBothBitsLow;
}

// Mode line bits (L3.7, L4.1): 0,1 = 0; 1,1 = 5; 1,0 = 12.
int ModeLevel(bool l37, bool l41) {
  if (l41) return l37 ? 5 : 0;
  return l37 ? 12 : LevelBothBitsLow;
}

// Programming-voltage level bits (L4.5, L4.4): 1,1 = 12; 0,1 = 21; 0,0 = 25.
int VppLevel(bool l45, bool l44) {
  if (l45) return l44 ? 12 : LevelUndefined;
  return l44 ? 21 : 25;
}

}  // namespace

int AddressedLatch(uint8_t control) {
  // Selection bits 3, 1, 0 packed as a 3-bit number, most significant first.
  const int code = (Bit(control, 3) << 2) | (Bit(control, 1) << 1) | Bit(control, 0);
  // 000 read, 001 latch 1, 010 latch 4, 011 idle, 100 unused, 101 latch 2, 110 latch 5,
  // 111 latch 3.
  static constexpr std::array<int, 8> latchForCode = {0, 1, 4, 0, 0, 2, 5, 3};
  return latchForCode[code];
}

SocketLines DecodeLatches(const LatchBytes& latch) {
  SocketLines lines;
  lines.powered = !Bit(latch[1], 1);
  lines.programLineHigh = Bit(latch[1], 2);
  lines.outputEnableHigh = Bit(latch[2], 2);
  lines.clockLineHigh = Bit(latch[2], 0);
  lines.clearLineHigh = Bit(latch[2], 1);
  lines.identificationIndex = latch[2] >> 5;
  lines.identificationSelected = !Bit(latch[3], 6) && !Bit(latch[3], 5);
  lines.optionLine = OptionLevel(Bit(latch[1], 5), Bit(latch[3], 3));
  lines.modeLine = ModeLevel(Bit(latch[3], 7), Bit(latch[4], 1));
  lines.vppOn = !Bit(latch[4], 0);
  lines.vppLevel = VppLevel(Bit(latch[4], 5), Bit(latch[4], 4));
  lines.dataDriveOn = !Bit(latch[4], 3);
  lines.readPathOn = !Bit(latch[4], 6);
  lines.supplyLevel = Bit(latch[4], 7) ? 6 : 5;
  return lines;
}
