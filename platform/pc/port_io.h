// I/O port access. Each listed parallel port occupies base (data), base + 1 (status) and
// base + 2 (control); an access to any other address reads FFh and writes nothing.
#pragma once
#include <cstdint>

void PortOut(uint16_t port, uint8_t value);
uint8_t PortIn(uint16_t port);

// Whether the port at `base` queues its writes (a USB parallel port): no pulse width at its
// pins is known, so nothing may be programmed through it. False when the run was started
// with --risk-usb-timing.
bool PortWritesQueued(uint16_t base);

// Lets go of every port but the one at `base`, once a run has found its adapter there: each
// is left at rest and released, so that other programs and drivers (a printer, a second
// adapter's run) may have it. Its LPT stays in the BIOS table; accesses to it reach nothing.
void ReleasePortsBut(uint16_t base);

// Asks every port whether the writes so far reached it (ParallelPortRegisters::ConfirmWrites).
void ConfirmPortWrites();
