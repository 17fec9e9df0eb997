// The range of a device operation and the rule that accepts it, shared by the dialogs and
// batch mode: device addresses, buffer indices and the device's last address, as typed
// (unsigned 16-bit); the chip sequences take it as 16-bit signed.
#pragma once
#include <cstdint>

#include "adapter/sequences.h"
#include "state/settings.h"

// An operation's range as typed, unsigned: device addresses start..end, the byte of start
// at buffer index bufferStart, on a device whose last address is deviceTop. The dialogs
// hold it in the settings (StartDevice, EndDevice, StartBuffer, DeviceTop), batch mode on
// its command line.
struct OperationRange {
  uint16_t start, end, bufferStart, deviceTop;
  bool operator==(const OperationRange&) const = default;
};
// The dialogs' range, from the settings.
OperationRange DialogRange(const Settings& settings);
// The range a dialog was left with, kept in the settings for the next dialog (the device
// type is the settings' own).
void KeepDialogRange(Settings& settings, const OperationRange& range);
// The same for a chip sequence (16-bit signed), ending at `end`.
ChipRange SequenceRange(const OperationRange& range, uint16_t end);
inline ChipRange SequenceRange(const OperationRange& range) {
  return SequenceRange(range, range.end);
}

// How an action treats a range whose buffer side would pass index 2047: refused (Compare,
// Program, Auto Program take every byte of the range from the buffer), or cut there (Read
// stores what fits; a buffer start above 2047 leaves nothing to store and is refused).
enum class BufferSide { Whole, Cut };

// The range rule: start <= end <= deviceTop and the buffer side as above. Comparisons are
// unsigned. An end past the chip is refused because the chip's address counter wraps there:
// programming would pulse cells a second time with other bytes.
bool RangeAccepted(const OperationRange& range, BufferSide side);

// The last device address whose byte still lands in the buffer, for a range the rule has
// accepted with BufferSide::Cut (bufferStart <= 2047). Reading up to it reads exactly the
// bytes the read sequence would before it stops at index 2047, and keeps the address inside
// the sequence's 16-bit range.
uint16_t LastAddressRead(const OperationRange& range);

