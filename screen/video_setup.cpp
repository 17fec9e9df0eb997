// The video segment and its choice from the BIOS video mode.
#include "platform/pc/bios.h"
#include "platform/pc/video.h"
#include "screen/primitives.h"
#include "screen/video_cells.h"

static uint16_t SegmentForMode(uint8_t mode) {
  return mode == 3 ? ColourTextSegment : MonoTextSegment;
}

void SetupVideo() { ProgramVideoSegment() = SegmentForMode(BiosVideoMode()); }

uint16_t BlockSegment() { return SegmentForMode(BiosVideoMode()); }
