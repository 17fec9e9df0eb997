// A PC for tests of single screen procedures: keys come from a byte script, bells are
// counted, time stands still, no parallel port is listed unless a test adds one. Asking for
// a key after the script ends throws ProgramEnded{3}, as a used-up key script does.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tests/test_program.h"
#include "platform/pc/backend.h"
#include "platform/pc/bios.h"
#include "platform/pc/console.h"
#include "platform/pc/program_end.h"
#include "platform/pc/video.h"

namespace screen_test {

// Key scripts: plain characters stand for themselves; Ext(code) is an extended key.
inline std::string Ext(uint8_t scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }
inline const std::string Up = Ext(72), Down = Ext(80), Left = Ext(75), Right = Ext(77);
inline const std::string F1 = Ext(59);
inline const std::string Enter = "\r", Esc = "\x1b", Bksp = "\b";

struct KeyLog {
  std::string keys;
  std::size_t next = 0;
  int bells = 0;
  int readsWithCursorShown = 0;  // key waits while the cursor was visible
  bool UsedUp() const { return next == keys.size(); }
};

class ScriptedBackend final : public Backend {
 public:
  explicit ScriptedBackend(KeyLog& log) : log_(log) {}
  uint8_t ReadKeyByte() override {
    uint8_t start = 0, end = 0;
    BiosGetCursorType(start, end);
    if (start <= end) ++log_.readsWithCursorShown;
    if (log_.UsedUp()) throw ProgramEnded{3};
    return static_cast<uint8_t>(log_.keys[log_.next++]);
  }
  void Wait(uint16_t) override {}
  Microseconds Now() override { return Microseconds{0}; }
  void Bell() override { ++log_.bells; }
  void RunShell() override {}

 private:
  KeyLog& log_;
};

// A screen of characters and attributes that differ from cell to cell.
inline uint16_t PatternCell(int index) {
  return MakeCell(static_cast<uint8_t>('A' + index % 26), static_cast<uint8_t>(index * 7));
}
inline uint16_t PatternCell(int column, int row) {
  return PatternCell((row - 1) * ScreenColumns + column - 1);
}
inline void FillPattern() {
  auto cells = VideoMemory(ColourTextSegment);
  for (int i = 0; i < ScreenCells; ++i) cells[i] = PatternCell(i);
}

// The characters of screen columns column .. column + count - 1 of a snapshot row, which
// holds UTF-8 glyphs.
inline std::string SnapshotColumns(const std::string& row, int column, std::size_t count) {
  std::size_t start = 0, seen = 0;
  for (std::size_t i = 0; i <= row.size(); ++i) {
    if (i < row.size() && (static_cast<unsigned char>(row[i]) & 0xC0) == 0x80) continue;
    if (seen == static_cast<std::size_t>(column - 1)) start = i;
    if (seen == column - 1 + count) return row.substr(start, i - start);
    ++seen;
  }
  return row.substr(start);
}

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { Install(""); }
  void TearDown() override { InstallPc(PcSetup{}); }

  // A fresh PC (screen blank in 07h, whole-screen window) with `keys` to type.
  void Install(std::string keys, PcSetup setup = PcSetup{}) {
    ResetProgramState();
    log_ = KeyLog{std::move(keys)};
    setup.backend = std::make_unique<ScriptedBackend>(log_);
    InstallPc(std::move(setup));
  }
  void Type(std::string keys) {
    log_.keys = std::move(keys);
    log_.next = 0;
  }

  // Screen convention: 1-based column and row.
  static uint16_t Cell(int column, int row) {
    return VideoMemory(ColourTextSegment)[(row - 1) * ScreenColumns + column - 1];
  }
  static uint8_t CharAt(int column, int row) { return CellCharacter(Cell(column, row)); }
  static uint8_t AttrAt(int column, int row) { return CellAttribute(Cell(column, row)); }
  static std::string RowText(int row, int column = 1, int width = ScreenColumns) {
    std::string text;
    for (int c = column; c < column + width; ++c) text += static_cast<char>(CharAt(c, row));
    return text;
  }

  KeyLog log_;
};

}  // namespace screen_test
