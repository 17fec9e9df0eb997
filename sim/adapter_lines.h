// The simulated adapter's five output latches and the socket lines they set.
// Latch values are the bytes stored at the latch clock's rising edge; the lines below are
// what those bits mean at the device socket.
#pragma once
#include <array>
#include <cstdint>

// Latch bytes [1..5] ([0] unused). Until the PC first writes a latch it holds FFh: every
// switch off (active-low bits high), both three-level lines at 5, nothing selected.
using LatchBytes = std::array<uint8_t, 6>;
inline constexpr LatchBytes PowerOnLatches = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The latch (1 to 5) addressed by control-register bits 3, 1, 0 as the PC writes them;
// 0 for the idle code, the read code and the one unused combination.
int AddressedLatch(uint8_t control);

// Level of a three-level line when both of its bits are 0 (an encoding the adapter must
// never see: the two drivers then fight).
inline constexpr int LevelBothBitsLow = -1;
// Programming-voltage level bits L4.5/L4.4 = 1/0 select no level the adapter defines.
inline constexpr int LevelUndefined = -2;

// The socket as the latches set it. Levels are nominal volts.
struct SocketLines {
  bool powered = false;          // supply switch on (L1.1 = 0)
  int supplyLevel = 5;           // 5 or 6 (L4.7)
  bool vppOn = false;            // programming-voltage switch on (L4.0 = 0)
  int vppLevel = 12;             // 12, 21, 25 or LevelUndefined (L4.5, L4.4)
  bool programLineHigh = true;   // L1.2
  bool outputEnableHigh = true;  // L2.2
  int optionLine = 5;            // 0, 5, 12 or LevelBothBitsLow (L1.5, L3.3)
  int modeLine = 5;              // 0, 5, 12 or LevelBothBitsLow (L3.7, L4.1)
  bool dataDriveOn = false;      // latch 5 drives the data lines (L4.3 = 0)
  bool readPathOn = false;       // the data lines reach the status pins (L4.6 = 0)
  bool identificationSelected = false;  // L3.6 = L3.5 = 0
  int identificationIndex = 7;   // digit index 0-7 (L2 bits 7-5)
  bool clearLineHigh = true;     // address-counter clear (L2.1)
  bool clockLineHigh = true;     // address-counter clock (L2.0)
};

SocketLines DecodeLatches(const LatchBytes& latch);
