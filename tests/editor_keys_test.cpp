// The hex editor, run headless from the Edit title: moves, paging, Alt-A, byte entry, the
// page it opens on and the cursor shapes it sets.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "tests/test_program.h"
#include "buffer/data_buffer.h"
#include "platform/pc/bios.h"
#include "platform/pc/program_end.h"
#include "tests/headless_run.h"

namespace {

const std::string OpenEditor = "<Right><Right><Enter>";

std::string Times(int n, const std::string& key) {
  std::string keys;
  for (int i = 0; i < n; ++i) keys += key;
  return keys;
}

// The buffer, all erased (FFh) at the start of a run, against the bytes `changed`.
void ExpectChanged(const std::map<int, uint8_t>& changed) {
  for (int i = 0; i < DataBufferSize; ++i) {
    const auto it = changed.find(i);
    const uint8_t expected = it == changed.end() ? ErasedByte : it->second;
    if (buffer.DataBuffer[i] != expected) {
      ADD_FAILURE() << "index " << std::hex << i << ": " << int(buffer.DataBuffer[i])
                    << " instead of " << int(expected);
      return;
    }
  }
}

// The page's first index as its first data row (screen row 7) shows it.
std::string PageLabel(const std::string& screen) { return SnapshotRow(screen, 7).substr(5, 4); }

struct KeyCase {
  const char* what;
  std::string keys;  // typed into the open editor
  std::map<int, uint8_t> changed;
  int bells;
};

// Where the cursor stands is seen by the byte an entry of 5A changes.
TEST(HexEditor, MovesPagesAndJumps) {
  const std::vector<KeyCase> cases = {
      {"opens on index 000", "5A", {{0x000, 0x5A}}, 0},
      {"Down", "<Down>5A", {{0x010, 0x5A}}, 0},
      {"Right across the divider", Times(8, "<Right>") + "5A", {{0x008, 0x5A}}, 0},
      {"Left across the divider", "<End>" + Times(8, "<Left>") + "5A", {{0x007, 0x5A}}, 0},
      {"Left and Up at the top-left corner ring", "<Left><Up>5A", {{0x000, 0x5A}}, 2},
      {"Right at column 55 rings", "<End><Right>5A", {{0x00F, 0x5A}}, 1},
      {"Down at row 16 rings", "<C-End><Down>5A", {{0x0FF, 0x5A}}, 1},
      {"rows never wrap", Times(20, "<Down>") + "5A", {{0x0F0, 0x5A}}, 5},
      {"Home keeps the row", "<C-End><Home>5A", {{0x0F0, 0x5A}}, 0},
      {"Ctrl-Home", "<C-End><C-Home>5A", {{0x000, 0x5A}}, 0},
      {"PgDn keeps row and column", "<Down><Right><PgDn>5A", {{0x111, 0x5A}}, 0},
      {"PgDn stops at 700 silently", Times(9, "<PgDn>") + "5A", {{0x700, 0x5A}}, 0},
      {"PgUp from 700", Times(7, "<PgDn>") + "<PgUp>5A", {{0x600, 0x5A}}, 0},
      {"PgUp on the first page does nothing", "<PgUp>5A", {{0x000, 0x5A}}, 0},
      {"PgUp from 120 goes to 020, then 000", "<Alt-A>123<Enter><PgUp>5A<PgUp>5B",
       {{0x023, 0x5A}, {0x004, 0x5B}}, 0},
      {"Alt-A on the last page", "<Alt-A>7F5<Enter>5A", {{0x7F5, 0x5A}}, 0},
      {"Alt-A on the page shown", "<Alt-A>23<Enter>5A", {{0x023, 0x5A}}, 0},
      {"Alt-A to another page", "<Alt-A>123<Enter>5A", {{0x123, 0x5A}}, 0},
      {"Alt-A empty goes to 000", "<Down><Alt-A><Enter>5A", {{0x000, 0x5A}}, 0},
      {"Alt-A cancelled keeps the cursor", "<Down><Alt-A><Esc>5A", {{0x010, 0x5A}}, 0},
      {"Alt-A past the buffer lands on its image", "<Alt-A>FFFF<Enter>5A<Alt-A>805<Enter>5B",
       {{0x7FF, 0x5A}, {0x005, 0x5B}}, 0},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    const HeadlessRun run = RunHeadless(OpenEditor + c.keys);
    EXPECT_EQ(run.status, 3);
    ExpectChanged(c.changed);
    EXPECT_EQ(CountLines(run.trace, "bell"), c.bells);
  }
}

TEST(HexEditor, EntersBytes) {
  const std::vector<KeyCase> cases = {
      {"two digits, then the next byte", "4142", {{0x000, 0x41}, {0x001, 0x42}}, 0},
      {"lower case", "ab", {{0x000, 0xAB}}, 0},
      {"Backspace drops the first digit", "4<Bksp>52", {{0x000, 0x52}}, 0},
      {"a second Backspace does nothing", "4<Bksp><Bksp>52", {{0x000, 0x52}}, 0},
      {"Esc after one digit keeps the byte", "4<Esc>", {}, 0},
      {"a first key that is no digit is ignored", "G<Enter>41", {{0x000, 0x41}}, 0},
      {"other keys between the digits ring", "4G<Up><Enter>1", {{0x000, 0x41}}, 3},
      {"from the end of a row to the next", "<End>4142", {{0x00F, 0x41}, {0x010, 0x42}}, 0},
      {"across the divider", Times(7, "<Right>") + "4142", {{0x007, 0x41}, {0x008, 0x42}}, 0},
      {"the last byte of the page keeps the cursor", "<C-End>4142", {{0x0FF, 0x42}}, 0},
      {"on the last page", "<Alt-A>7FF<Enter>4142", {{0x7FF, 0x42}}, 0},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    const HeadlessRun run = RunHeadless(OpenEditor + c.keys);
    ExpectChanged(c.changed);
    EXPECT_EQ(CountLines(run.trace, "bell"), c.bells);
  }
}

// An entry shows at once in the entry colours; a redraw of the page shows the buffer.
TEST(HexEditor, ShowsBytesAndCharacters) {
  const HeadlessRun run = RunHeadless(OpenEditor + "417F801F<Snap><PgDn><PgUp>");
  ASSERT_EQ(run.screens.size(), 2u);
  const std::string row =
      "│  0000 41 7F 80 1F FF FF FF FF - FF FF FF FF FF FF FF FF    A⌂..............  │";
  for (const std::string& screen : run.screens) EXPECT_EQ(SnapshotRow(screen, 7), row);
  EXPECT_EQ(SnapshotAttr(run.attrs[0], 9, 7), 0x1E);   // entered: yellow on blue
  EXPECT_EQ(SnapshotAttr(run.attrs[0], 62, 7), 0x1E);
  EXPECT_EQ(SnapshotAttr(run.attrs[1], 4, 7), 0x17);   // address: grey on blue
  EXPECT_EQ(SnapshotAttr(run.attrs[1], 9, 7), 0x13);   // bytes: cyan on blue
  EXPECT_EQ(SnapshotAttr(run.attrs[1], 62, 7), 0x1E);  // characters: yellow on blue
  EXPECT_EQ(SnapshotRow(run.screens[1], 5),
            "│       0  1  2  3  4  5  6  7  - 8  9  A  B  C  D  E  F         ASCII         │");
  EXPECT_EQ(SnapshotRow(run.screens[1], 6), "│" + std::string(78, '-') + "│");
  EXPECT_EQ(SnapshotRow(run.screens[1], 24),
            "└─ Alt-A : Go to address  PgUp  PgDn  Home  End  ^Home  ^End   Esc   ←↑↓→     ─┘");
  EXPECT_EQ(SnapshotAttr(run.attrs[1], 3, 24), 0x7E);  // the key help on grey
  EXPECT_EQ(SnapshotAttr(run.attrs[1], 78, 24), 0x7E);
}

TEST(HexEditor, PagesShowTheirIndexes) {
  const HeadlessRun run = RunHeadless(OpenEditor + Times(6, "<PgDn>") + "<Snap><PgDn><Snap>" +
                                      "<PgDn><Snap><PgUp><Snap>");
  ASSERT_EQ(run.screens.size(), 5u);
  EXPECT_EQ(PageLabel(run.screens[0]), "0600");
  EXPECT_EQ(PageLabel(run.screens[1]), "0700");
  EXPECT_EQ(SnapshotRow(run.screens[1], 22).substr(5, 4), "07F0");
  EXPECT_EQ(run.screens[2], run.screens[1]);
  EXPECT_EQ(PageLabel(run.screens[3]), "0600");
}

TEST(HexEditor, AddressBoxComesOff) {
  // On the page shown the box goes without a redraw: the screen is as before it.
  HeadlessRun run = RunHeadless(OpenEditor + "<Snap><Alt-A>23<Snap><Enter><Snap>");
  ASSERT_EQ(run.screens.size(), 4u);
  EXPECT_NE(SnapshotRow(run.screens[1], 12).find("│ ADDRESS : 23      │"), std::string::npos);
  EXPECT_EQ(SnapshotAttr(run.attrs[1], 25, 11), 0x7F);  // frame: white on grey
  EXPECT_EQ(SnapshotAttr(run.attrs[1], 27, 12), 0x7E);  // prompt: yellow on grey
  EXPECT_EQ(SnapshotAttr(run.attrs[1], 47, 12), 0x03);  // shadow, right and below
  EXPECT_EQ(SnapshotAttr(run.attrs[1], 25, 14), 0x03);
  EXPECT_EQ(run.screens[2], run.screens[0]);
  EXPECT_EQ(run.attrs[2], run.attrs[0]);
  // Elsewhere the new page paints over the box and its shadow.
  run = RunHeadless(OpenEditor + "<Alt-A>7F5<Enter><Snap>");
  EXPECT_EQ(PageLabel(run.screens[0]), "0700");
  EXPECT_EQ(SnapshotRow(run.screens[0], 12).find("ADDRESS"), std::string::npos);
  EXPECT_EQ(SnapshotAttr(run.attrs[0], 48, 14), 0x13);
}

// Fill sets EditTop; the editor opens on the filled bytes, remembers its page between
// visits and clears the work area when it is left.
TEST(HexEditor, OpensWhereFillOrTheLastVisitLeftIt) {
  const std::string fill = "<Right><Enter><Down><Down><Enter>123<Enter>130<Enter>1<Enter><Esc><Esc>";
  HeadlessRun run = RunHeadless(fill + "<Right><Enter><Snap>41");
  EXPECT_EQ(PageLabel(run.screens[0]), "0120");
  EXPECT_EQ(buffer.DataBuffer[0x123], 0x41);
  EXPECT_EQ(buffer.DataBuffer[0x124], 0x01);

  run = RunHeadless(OpenEditor + "<PgDn><Down><Esc><Snap><Enter><Snap>41");
  ASSERT_EQ(run.screens.size(), 3u);
  for (int row = 5; row <= 23; ++row)
    EXPECT_EQ(SnapshotRow(run.screens[0], row), "│" + std::string(78, ' ') + "│") << row;
  EXPECT_EQ(PageLabel(run.screens[1]), "0100");
  EXPECT_EQ(buffer.DataBuffer[0x100], 0x41);  // back on the page start, row 1
}

// The cursor shape after each key: a tall block on a byte Alt-A found, otherwise the shape
// found at start-up.
TEST(HexEditor, CursorShapes) {
  const struct {
    const char* keys;
    uint8_t start, end;
  } cases[] = {
      {"<Alt-A>23<Enter>", 1, 12}, {"<Alt-A>7F5<Enter>", 1, 12}, {"<Alt-A><Esc>", 2, 9},
      {"<Alt-A>23<Enter><Down>", 2, 9}, {"<Alt-A>23<Enter>4", 2, 9},
  };
  // The shape the run leaves, read on its PC before the run takes it down.
  static uint8_t start = 0, end = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    ResetProgramState();
    start = end = 0;
    RunHeadlessProgram(
        [] {
          BiosSetCursorType(2, 9);  // the shape the program finds at start
          try {
            FullScreenMain();
          } catch (const ProgramEnded&) {
            BiosGetCursorType(start, end);
            throw;
          }
          BiosGetCursorType(start, end);
        },
        OpenEditor + c.keys);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
  }
}

}  // namespace
