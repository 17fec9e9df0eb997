#include "platform/pc/snapshots.h"

#include "platform/pc/cp437.h"
#include "platform/pc/pc_state.h"

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

}  // namespace

std::string FormatScreenSnapshot(std::span<const uint16_t, ScreenCells> cells) {
  std::string text;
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
      text += HexDigits[attribute >> 4];
      text += HexDigits[attribute & 0x0F];
    }
    text += '\n';
  }
  return text;
}

bool OpenSnapshots(const std::string& screenPath, const std::string& attrsPath,
                   std::string& error) {
  std::string ignored;
  CloseSnapshots(ignored);
  SnapshotFiles& snapshots = CurrentPc().snapshots;
  const auto open = [&error](SnapshotFile& snapshot, const std::string& path) {
    if (path.empty()) return true;
    snapshot.path = path;
    snapshot.file.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
    if (snapshot.file.is_open()) return true;
    error = snapshot.option + " " + path + ": cannot create the file";
    return false;
  };
  if (open(snapshots.screen, screenPath) && open(snapshots.attrs, attrsPath)) return true;
  CloseSnapshots(ignored);
  return false;
}

void TakeSnapshot() {
  SnapshotFiles& snapshots = CurrentPc().snapshots;
  const auto cells = VideoMemory(ColourTextSegment);
  if (snapshots.screen.file.is_open())
    snapshots.screen.file << FormatScreenSnapshot(cells) << std::flush;
  if (snapshots.attrs.file.is_open()) snapshots.attrs.file << FormatAttrSnapshot(cells) << std::flush;
}

bool CloseSnapshots(std::string& error) {
  SnapshotFiles& snapshots = CurrentPc().snapshots;
  bool written = true;
  for (SnapshotFile* snapshot : {&snapshots.screen, &snapshots.attrs}) {
    if (snapshot->file.is_open()) snapshot->file.close();
    if (snapshot->file.fail() && written) {
      error = snapshot->option + " " + snapshot->path + ": could not be written in full";
      written = false;
    }
    snapshot->file.clear();
    snapshot->path.clear();
  }
  return written;
}
