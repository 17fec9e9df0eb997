// Whether bytes read under the Z86E08 type show a Z86E04's wrapped counter: the edges that a
// whole-chip run on the simulator cannot reach (a single pair, a difference in the last pair
// only, a buffer offset).
#include <gtest/gtest.h>

#include "batch/small_chip.h"

namespace {

constexpr uint16_t E08Top = 0x7FF;
constexpr uint16_t E04Top = 0x3FF;

// A Z86E04 read from 0000 under the Z86E08 type, into the buffer from `at` on: cells
// 0400 + k repeat cells k.
BufferBytes Mirrored(uint16_t at) {
  BufferBytes bytes{};
  bytes.fill(0xFF);
  for (unsigned k = 0; k + at < DataBufferSize; ++k)
    bytes[at + k] = static_cast<uint8_t>((k % SmallChipSize) * 5 + 1);
  return bytes;
}

TEST(SmallChip, AMirroredUpperKilobyteIsTheWrapAndOneDifferenceRulesItOut) {
  const BufferBytes whole = Mirrored(0);
  BufferBytes lastDiffers = whole;
  lastDiffers[0x7FF] ^= 0x01;  // the pair 03FF/07FF, the last one compared
  BufferBytes firstDiffers = whole;
  firstDiffers[0x400] ^= 0x80;
  BufferBytes blank{};
  blank.fill(0xFF);
  BufferBytes onlyPairBlank = blank;  // 0000 and 0400 both FFh, the rest differs
  for (unsigned i = 1; i < SmallChipSize; ++i) onlyPairBlank[i] = 0x00;
  const struct {
    const char* what;
    OperationRange range;
    uint16_t last;
    const BufferBytes& bytes;
    bool wrap;
  } cases[] = {
      {"whole chip, mirrored", {0, E08Top, 0, E08Top}, E08Top, whole, true},
      {"a difference in the last pair", {0, E08Top, 0, E08Top}, E08Top, lastDiffers, false},
      {"a difference in the first pair", {0, E08Top, 0, E08Top}, E08Top, firstDiffers, false},
      {"0000-0400: one pair, equal", {0, 0x400, 0, E08Top}, 0x400, whole, true},
      {"0000-03FF: no pair", {0, E04Top, 0, E08Top}, E04Top, whole, false},
      {"the range's last address ends the pairs", {0, E08Top, 0, E08Top}, 0x400, lastDiffers, true},
      {"blank: tells nothing", {0, E08Top, 0, E08Top}, E08Top, blank, false},
      {"the one pair compared is FFh", {0, 0x400, 0, E08Top}, 0x400, onlyPairBlank, false},
      {"under the Z86E04 type", {0, E04Top, 0, E04Top}, E04Top, whole, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReadShowsWrap(c.range, c.last, c.bytes), c.wrap) << c.what;

  // START's byte at buffer index 0100: the pairs are found through the offset.
  const BufferBytes shifted = Mirrored(0x100);
  EXPECT_TRUE(ReadShowsWrap({0, 0x600, 0x100, E08Top}, 0x600, shifted));
  BufferBytes shiftedLast = shifted;
  shiftedLast[0x100 + 0x600] ^= 0x01;
  EXPECT_FALSE(ReadShowsWrap({0, 0x600, 0x100, E08Top}, 0x600, shiftedLast));
}

}  // namespace
