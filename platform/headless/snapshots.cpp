#include "platform/headless/snapshots.h"

#include <fstream>

#include "platform/cp437.h"

namespace {

struct SnapshotFiles {
  std::ofstream screen;
  std::ofstream attrs;
};
SnapshotFiles snapshots;

constexpr char HexDigits[] = "0123456789ABCDEF";

}  // namespace

std::string FormatScreenSnapshot(std::span<const uint16_t, ScreenCells> cells) {
  std::string text;
  // Room for three UTF-8 bytes a cell and one line end a row.
  text.reserve(ScreenCells * 3 + ScreenRows);
  for (int row = 0; row < ScreenRows; ++row) {
    for (int column = 0; column < ScreenColumns; ++column)
      AppendCp437Utf8(text, CellCharacter(cells[row * ScreenColumns + column]));
    text += '\n';
  }
  return text;
}

std::string FormatAttrSnapshot(std::span<const uint16_t, ScreenCells> cells) {
  std::string text;
  text.reserve(ScreenCells * 2 + ScreenRows);
  for (int row = 0; row < ScreenRows; ++row) {
    for (int column = 0; column < ScreenColumns; ++column) {
      const uint8_t attribute = CellAttribute(cells[row * ScreenColumns + column]);
      // High half first: attribute 0x1F is written as 1F.
      text += HexDigits[attribute >> 4];
      text += HexDigits[attribute & 0x0F];
    }
    text += '\n';
  }
  return text;
}

bool OpenSnapshots(const std::string& screenPath, const std::string& attrsPath,
                   std::string& error) {
  CloseSnapshots();
  const auto open = [&error](std::ofstream& file, const std::string& path, const char* option) {
    if (path.empty()) return true;
    file.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
    if (file.is_open()) return true;
    error = std::string(option) + " " + path + ": cannot create the file";
    return false;
  };
  if (open(snapshots.screen, screenPath, "--screen") && open(snapshots.attrs, attrsPath, "--attrs"))
    return true;
  CloseSnapshots();
  return false;
}

void TakeSnapshot() {
  const auto cells = VideoMemory(ColourTextSegment);
  if (snapshots.screen.is_open()) snapshots.screen << FormatScreenSnapshot(cells) << std::flush;
  if (snapshots.attrs.is_open()) snapshots.attrs << FormatAttrSnapshot(cells) << std::flush;
}

void CloseSnapshots() {
  snapshots.screen.close();
  snapshots.screen.clear();
  snapshots.attrs.close();
  snapshots.attrs.clear();
}
