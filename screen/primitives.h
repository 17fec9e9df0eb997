// Boxes, blocks, shadows, screen save and restore, cursor shape and the key reader.
// Coordinate conventions (all bounds inclusive):
//   window: 1-based column and row relative to the console window (DrawFrame, the console);
//   block:  x = screen column counted from 0, y = screen row counted from 1
//           (PaintBlock, ShadeBlock, SaveRegion, RestoreRegion);
//   screen: 1-based screen column and row (DrawVideoFrame).
#pragma once
#include <array>
#include <cstdint>

#include "platform/pc/video.h"

using SaveArea = std::array<uint16_t, 601>;         // a saved rectangle, row by row
using ScreenSaveArea = std::array<uint16_t, 2000>;  // the whole screen in video order

// ProgramVideoSegment() := B800h in mode 3, B000h otherwise (platform/pc/video.h).
void SetupVideo();

void DrawFrame(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2);
void PaintBlock(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t colour);
void ShadeBlock(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t colour);
void SaveRegion(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, SaveArea& area);
void RestoreRegion(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, const SaveArea& area);
void SaveScreen(ScreenSaveArea& area);
void RestoreScreen(const ScreenSaveArea& area);
void DrawVideoFrame(char hStyle, char vStyle, uint8_t x, uint8_t y, uint8_t width,
                    uint8_t height, uint8_t attr);
void CursorOn();
void CursorOff();
void GetCursorShape();
void SetCursorShape();
// Reads one key: ch := its code; for an extended key ch = 0 and the scan code is returned.
uint16_t GetKey(uint8_t& ch);
