// Running the Load and Save dialogs through the whole program, headless on the simulated
// PC with no adapter (the start-up prompt is passed with Enter), inside a temporary folder.
#pragma once
#include <string>
#include <string_view>

#include "app/main_loop.h"
#include "tests/test_program.h"
#include "buffer/data_buffer.h"
#include "tests/files_fixture.h"
#include "tests/headless_run.h"

namespace files_test {

// Keys from the start to the open File menu, then to the Load or the Save dialog.
inline constexpr std::string_view ToFileMenu = "<Enter><Right><Enter>";
inline const std::string ToLoad = std::string(ToFileMenu) + "<Enter>";
inline const std::string ToSave = std::string(ToFileMenu) + "<Down><Enter>";
// The same, with a snapshot of the File menu (Save highlighted) just before the dialog.
inline const std::string ToSaveAfterSnap = std::string(ToFileMenu) + "<Down><Snap><Enter>";

// Runs the program with DataBuffer filled by `pattern` (index -> byte) before start-up.
inline HeadlessRun RunWithBuffer(std::string_view keys, uint8_t (*pattern)(int) = nullptr) {
  ResetProgramState();
  if (pattern)
    for (int i = 0; i < DataBufferSize; ++i) buffer.DataBuffer[i] = pattern(i);
  return RunHeadlessProgram(FullScreenMain, keys, {"--sim", "--sim-adapter", "0"});
}

// Screen columns `from`..`to` (1-based) of snapshot row `row`, glyphs kept as UTF-8.
inline std::string Columns(const std::string& screen, int row, int from, int to) {
  const std::string line = SnapshotRow(screen, row);
  std::string out;
  int column = 1;
  for (std::size_t i = 0; i < line.size(); ++column) {
    const unsigned char lead = static_cast<unsigned char>(line[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (column >= from && column <= to) out += line.substr(i, length);
    i += length;
  }
  return out;
}

// The three text lines inside the file box (screen columns 29-76, rows 10-12), trailing
// blanks removed, joined with '|'.
inline std::string BoxText(const std::string& screen) {
  std::string text;
  for (int row = 10; row <= 12; ++row) {
    std::string line = Columns(screen, row, 29, 76);
    line.erase(line.find_last_not_of(' ') + 1);
    text += (row > 10 ? "|" : "") + line;
  }
  return text;
}

// The bells a run rang after the start-up (whose adapter prompt rings its own).
class FileDialogTest : public TempFolderTest {
 protected:
  static int DialogBells(const HeadlessRun& run) {
    static const int startupBells = CountLines(RunWithBuffer(ToFileMenu).trace, "bell");
    return CountLines(run.trace, "bell") - startupBells;
  }
};

}  // namespace files_test
