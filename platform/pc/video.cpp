#include "platform/pc/video.h"

#include "platform/pc/pc_state.h"

std::span<uint16_t, ScreenCells> VideoMemory(uint16_t segment) {
  VideoSegments& video = CurrentPc().machine.video;
  return segment == ColourTextSegment ? std::span<uint16_t, ScreenCells>(video.colour)
                                      : std::span<uint16_t, ScreenCells>(video.mono);
}

uint16_t& ProgramVideoSegment() { return CurrentPc().machine.video.programSegment; }

CursorShapeLines& ProgramCursorShape() { return CurrentPc().machine.video.programCursorShape; }
