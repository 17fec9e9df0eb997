// Headless runs of the device menu on the simulated adapter: key scripts that reach the
// dialogs, the chip as a file the run reads and writes back, and readers for the dialogs'
// rows. A run whose script is used up ends where it stands (status 3) with a last snapshot
// of the screen at that moment, so a script that ends right after an action shows its result.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/headless_run.h"

namespace device_test {

using Image = std::vector<uint8_t>;
inline constexpr int BufferSize = 2048;

// One fill of the buffer: File, Fill from start to end (hexadecimal texts) with data.
struct Fill {
  std::string start, end, data;
};

// From the start of the program (bar on " Program "): fills the buffer through File, Fill and
// leaves the File menu with Left, which opens the device menu at once.
inline std::string FillThenDeviceMenu(const std::vector<Fill>& fills) {
  std::string keys = "<Right><Enter><Down><Down><Enter>";
  for (const Fill& f : fills) keys += f.start + "<Enter>" + f.end + "<Enter>" + f.data + "<Enter>";
  return keys + "<Esc><Left>";
}

// The buffer those fills leave.
inline Image FilledBuffer(const std::vector<Fill>& fills) {
  Image b(BufferSize, 0xFF);  // the buffer starts erased
  for (const Fill& f : fills) {
    const unsigned s = std::stoul(f.start, nullptr, 16), e = std::stoul(f.end, nullptr, 16);
    for (unsigned i = s; i <= e; ++i) b[i] = static_cast<uint8_t>(std::stoul(f.data, nullptr, 16));
  }
  return b;
}

// From the start of the program: the Setup menu's device type set to Z86E04, then the bar
// back on " Program " (and the device menu opened).
inline constexpr std::string_view SetupZ86E04 =
    "<Left><Left><Enter><Down><Down><Down><Enter><Esc><Right><Right>";
inline constexpr std::string_view SetupZ86E04ThenDeviceMenu =
    "<Left><Left><Enter><Down><Down><Down><Enter><Esc><Right><Right><Enter>";

// In a freshly opened device menu (Blank highlighted, as on its first opening): item 1..6.
inline std::string DeviceItem(int item) {
  std::string keys;
  for (int i = 1; i < item; ++i) keys += "<Down>";
  return keys + "<Enter>";
}
enum : int { BlankItem = 1, CompareItem, ReadItem, ProgramItem, LockItem, ExitItem };

// In an operation dialog whose current item is `current`: types the three addresses (an
// empty text is Enter alone, which keeps the value) and ends on item 4, the first action.
inline std::string SetAddresses(int current, std::string_view start, std::string_view end,
                                std::string_view bufferStart) {
  std::string keys;
  for (int i = 1; i < current; ++i) keys += "<Up>";
  keys += "<Enter>" + std::string(start) + "<Enter><Down>";
  keys += "<Enter>" + std::string(end) + "<Enter><Down>";
  keys += "<Enter>" + std::string(bufferStart) + "<Enter><Down>";
  return keys;
}

// The chip in the simulated socket, kept in a temporary file (with FILE.options).
class ChipFile {
 public:
  ChipFile() = default;  // no file yet: a blank Z86E08
  explicit ChipFile(const Image& image) {
    WriteWholeFile(path_, std::string(image.begin(), image.end()));
  }
  ~ChipFile() {
    std::filesystem::remove(path_);
    std::filesystem::remove(path_ + ".options");
  }
  ChipFile(const ChipFile&) = delete;
  ChipFile& operator=(const ChipFile&) = delete;

  const std::string& Path() const { return path_; }
  Image Memory() const {
    const std::string bytes = ReadWholeFile(path_);
    return Image(bytes.begin(), bytes.end());
  }
  std::string Options() const { return ReadWholeFile(path_ + ".options"); }

 private:
  std::string path_ = TemporaryPath("chip");
};

inline Image BlankImage(int size = BufferSize) { return Image(size, 0xFF); }
// A chip with no two neighbouring bytes alike and no 00h or FFh, so a byte left out or read
// into the wrong place shows, and changes every sum.
inline Image DistinctImage() {
  Image chip(BufferSize);
  for (int i = 0; i < BufferSize; ++i) chip[i] = static_cast<uint8_t>(1 + (i * 37 + i / 256) % 254);
  return chip;
}
inline constexpr std::string_view NoOptions = "protect=0\nlownoise=0\n";
inline constexpr std::string_view ProtectOnly = "protect=1\nlownoise=0\n";
inline constexpr std::string_view LowNoiseOnly = "protect=0\nlownoise=1\n";

// A headless run on the simulator; every run must keep to the electrical rules.
inline HeadlessRun RunDevice(std::string_view keys, std::vector<std::string> args = {}) {
  args.insert(args.begin(), "--sim");
  HeadlessRun run = RunHeadless(keys, args);
  EXPECT_EQ(CountLines(run.trace, "fault"), 0) << "the simulator saw an electrical rule broken";
  return run;
}
inline std::vector<std::string> WithChip(const ChipFile& chip, std::vector<std::string> more = {}) {
  more.insert(more.begin(), {"--sim-chip", chip.Path()});
  return more;
}

// Screen text of `length` cells from screen column `column`, row `row` (1-based). The
// snapshot rows are UTF-8, so a row is split into its 80 cells first.
inline std::vector<std::string> Cells(const std::string& screen, int row) {
  const std::string text = SnapshotRow(screen, row);
  std::vector<std::string> cells;
  for (size_t i = 0; i < text.size();) {
    size_t n = 1;
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead >= 0xF0) n = 4; else if (lead >= 0xE0) n = 3; else if (lead >= 0xC0) n = 2;
    cells.push_back(text.substr(i, n));
    i += n;
  }
  return cells;
}
inline std::string ScreenText(const std::string& screen, int column, int row, int length) {
  const std::vector<std::string> cells = Cells(screen, row);
  std::string s;
  for (int c = column; c < column + length; ++c) s += cells.at(c - 1);
  return s;
}

// Row `row` of an operation dialog's text window: its 31 cells inside the frame
// (screen columns 22-52, screen row row + 8).
inline std::string DialogRow(const std::string& screen, int row) {
  return ScreenText(screen, 22, row + 8, 31);
}
// `text` padded with blanks to `width` cells (a glyph such as the progress cell is one cell).
inline std::string Padded(std::string_view text, size_t width = 31) {
  std::string s(text);
  size_t cells = 0;
  for (const char c : s) cells += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  if (cells < width) s.append(width - cells, ' ');
  return s;
}

inline const std::string ProgressGlyph = "\u2593";  // character 178
inline int CountProgressCells(const std::string& screen, int row) {
  int n = 0;
  for (const std::string& cell : Cells(screen, row)) n += cell == ProgressGlyph;
  return n;
}

// Attribute bytes the dialogs use (background in the high half, foreground in the low).
enum : uint8_t {
  BlackOnGrey = 0x70, BlueOnGrey = 0x71, RedOnGrey = 0x74, YellowOnGrey = 0x7E,
  WhiteOnGrey = 0x7F, WhiteOnBlue = 0x1F, YellowOnCyan = 0x3E,
};

}  // namespace device_test
