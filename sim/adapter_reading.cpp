/*
 * Offers the simulator's latch decoding to the pin recorder as two function pointers:
 * AddressedLatch as it is, and LinesOf, which copies the decoded socket lines field by field into
 * the recorder's own type.
 */
#include "sim/adapter_reading.h"

#include "sim/adapter_lines.h"

namespace {

AdapterLineValues LinesOf(const std::array<uint8_t, 6>& latches) {
  const SocketLines socket = DecodeLatches(latches);
  AdapterLineValues lines;
  lines.supply = socket.powered;
  lines.vpp = socket.vppOn;
  lines.program = socket.programLineHigh;
  lines.oe = socket.outputEnableHigh;
  lines.drive = socket.dataDriveOn;
  lines.clear = socket.clearLineHigh;
  lines.clock = socket.clockLineHigh;
  lines.supplyLevel = socket.supplyLevel;
  lines.vppLevel = socket.vppLevel;
  lines.mode = socket.modeLine;
  lines.option = socket.optionLine;
  return lines;
}

}  // namespace

AdapterReading ModelAdapterReading() { return {&AddressedLatch, &LinesOf}; }
