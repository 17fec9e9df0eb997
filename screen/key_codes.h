// The DOS key codes the program acts on, in one place: character codes as GetKey gives them
// in `ch`, and the scan codes it returns for extended keys (ch = 0). PullDownMenu hands the
// arrow scan codes on as its key (75 Left, 77 Right). Writing BellChar to the console rings
// the bell.
#pragma once
#include <cstdint>

inline constexpr uint8_t BellChar = 7;
inline constexpr uint8_t BackspaceKey = 8;
inline constexpr uint8_t EnterKey = 13;
inline constexpr uint8_t EscKey = 27;

inline constexpr uint8_t ScanAltA = 30;
inline constexpr uint8_t ScanHome = 71;
inline constexpr uint8_t ScanUp = 72;
inline constexpr uint8_t ScanPgUp = 73;
inline constexpr uint8_t ScanLeft = 75;
inline constexpr uint8_t ScanRight = 77;
inline constexpr uint8_t ScanEnd = 79;
inline constexpr uint8_t ScanDown = 80;
inline constexpr uint8_t ScanPgDn = 81;
inline constexpr uint8_t ScanCtrlEnd = 117;
inline constexpr uint8_t ScanCtrlHome = 119;
