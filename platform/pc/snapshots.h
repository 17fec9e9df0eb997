// Screen snapshots of the colour text segment: --screen writes 25 lines of exactly 80
// characters in UTF-8 (codes 32-126 as themselves, 0 as a blank, every other code as its
// code page 437 glyph); --attrs the same rows as 80 two-digit upper-case hex attribute bytes.
// Snapshots follow one another without separators.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "platform/pc/video.h"

std::string FormatScreenSnapshot(std::span<const uint16_t, ScreenCells> cells);
std::string FormatAttrSnapshot(std::span<const uint16_t, ScreenCells> cells);

// Either path may be empty (no such snapshots). False with `error` naming the file that
// could not be created.
bool OpenSnapshots(const std::string& screenPath, const std::string& attrsPath,
                   std::string& error);
void TakeSnapshot();  // the screen as it is now, to every open snapshot file
// False with `error` naming the file that could not be written in full.
bool CloseSnapshots(std::string& error);
