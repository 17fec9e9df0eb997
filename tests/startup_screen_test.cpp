// Start-up end to end on the simulated PC: the fixed screen, the adapter search on LPT1 and
// LPT2, the insert prompt, and what a refusal or Quit leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "adapter/latches.h"
#include "adapter/lines.h"
#include "app/main_loop.h"
#include "app/main_menu.h"
#include "tests/test_program.h"
#include "state/settings.h"
#include "app/setup_menu.h"
#include "platform/pc/bios.h"
#include "platform/pc/console.h"
#include "tests/headless_run.h"

namespace {

// Text-mode attributes: the high digit is the background and the low digit the foreground, so 0x1F
// is white (F) on blue (1).
constexpr uint8_t YellowOnBlack = 0x0E, WhiteOnBlack = 0x0F, WhiteOnBlue = 0x1F;
constexpr uint8_t BlackOnGrey = 0x70, WhiteOnGreen = 0x2F, YellowOnGrey = 0x7E;

// Also cuts a text longer than 80. It counts bytes, so it suits single-byte characters only.
std::string Padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

// The glyph is a string because a frame character takes several bytes in UTF-8; 78 of "─" are 234
// bytes but 78 columns.
std::string Repeated(const std::string& glyph, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += glyph;
  return s;
}

// The port lines of a trace (reads and writes), in order.
std::vector<std::string> PortLines(const std::vector<std::string>& trace) {
  std::vector<std::string> lines;
  std::ranges::copy_if(trace, std::back_inserter(lines), [](const std::string& line) {
    return line.starts_with("out ") || line.starts_with("in ");
  });
  return lines;
}

// Identifications made: each writes the digit index 4 into latch 2 once (latch-2 value 84h).
int Identifications(const std::vector<std::string>& trace, const std::string& dataPort) {
  // The data port is given as the trace spells it, four hex digits such as 0378.
  return CountLines(trace, "out " + dataPort + " 84");
}

TEST(StartupScreen, TitlesBarFrameAndHelpLine) {
  const HeadlessRun run = RunHeadless("");  // stops at the bar's first key
  // Status 3 means that the keys ran out while the program waited for one.
  ASSERT_EQ(run.status, 3);
  ASSERT_FALSE(run.screens.empty());
  const std::string& screen = run.screens.back();
  const std::string& attrs = run.attrs.back();

  EXPECT_EQ(SnapshotRow(screen, 1), Padded("                      Z8 Programmer with adapter ROLT PLUS"));
  const std::string title2 = SnapshotRow(screen, 2);
  // The first character of the title may be any but a blank, which the next check rules out;
  // together they fix its start at column 27.
  EXPECT_EQ(title2.substr(0, 27), std::string(26, ' ') + title2[26]);
  EXPECT_NE(title2[26], ' ');
  // The index of the last character plus 1 is both the length of the text and its last column,
  // counted from 1. The version is the 7 characters that end there.
  const std::size_t end2 = title2.find_last_not_of(' ') + 1;
  EXPECT_EQ(title2.substr(end2 - 7, 7), "Ver 2.0");
  // 22 leading blanks and 36 characters of title make 58 columns; the blanks are yellow on black
  // too, while column 80 keeps the white of the cleared screen.
  for (int column = 1; column <= 58; ++column) EXPECT_EQ(SnapshotAttr(attrs, column, 1), YellowOnBlack);
  for (int column = 1; column <= static_cast<int>(end2); ++column)
    EXPECT_EQ(SnapshotAttr(attrs, column, 2), YellowOnBlack);
  EXPECT_EQ(SnapshotAttr(attrs, 80, 1), WhiteOnBlack);

  // Offsets into the string count from 0 and screen columns from 1: " Program " at offset 2 with 9
  // characters fills columns 3 to 11.
  std::string bar(80, ' ');
  bar.replace(2, 9, " Program ");
  bar.replace(17, 10, "   File   ");
  bar.replace(32, 11, "    Edit   ");
  bar.replace(48, 11, "   Setup   ");
  bar.replace(64, 12, "    Quit    ");
  EXPECT_EQ(SnapshotRow(screen, 3), bar);
  for (int column = 1; column <= 80; ++column) {
    // Program is missing from these ranges because it is the highlighted item and has its own
    // colour.
    const bool label = (column >= 18 && column <= 27) || (column >= 33 && column <= 43) ||
                       (column >= 49 && column <= 59) || (column >= 65 && column <= 76);
    const uint8_t expected = column >= 3 && column <= 11 ? WhiteOnGreen
                             : label                     ? BlackOnGrey
                                                         : YellowOnGrey;
    EXPECT_EQ(SnapshotAttr(attrs, column, 3), expected) << "bar column " << column;
  }

  EXPECT_EQ(SnapshotRow(screen, 4), "┌" + Repeated("─", 78) + "┐");
  const std::string help = " Blank : Compare :  Read  : Program : Lock";
  // Two frame characters on either side leave 76 columns for the help text, columns 3 to 78.
  EXPECT_EQ(SnapshotRow(screen, 24), "└─" + Padded(help).substr(0, 76) + "─┘");
  for (int column = 1; column <= 80; ++column) {
    const bool helpLine = column >= 3 && column <= 78;
    EXPECT_EQ(SnapshotAttr(attrs, column, 4), WhiteOnBlue) << "frame column " << column;
    EXPECT_EQ(SnapshotAttr(attrs, column, 24), helpLine ? YellowOnGrey : WhiteOnBlue)
        << "row 24 column " << column;
  }
  EXPECT_EQ(SnapshotAttr(attrs, 1, 12), WhiteOnBlue);   // left edge of the frame
  EXPECT_EQ(SnapshotAttr(attrs, 40, 12), WhiteOnBlue);  // the blue work area
  EXPECT_EQ(SnapshotRow(screen, 25), std::string(80, ' '));
  for (int column = 1; column <= 80; ++column)  // as the start-up cleared it
    EXPECT_EQ(SnapshotAttr(attrs, column, 25), WhiteOnBlack) << "row 25 column " << column;
}

TEST(StartupSearch, AdapterOnLpt1IsIdentifiedTwiceThere) {
  const HeadlessRun run = RunHeadless("");
  EXPECT_EQ(Identifications(run.trace, "0378"), 2);
  for (const std::string& line : PortLines(run.trace)) EXPECT_NE(line.find(" 037"), std::string::npos) << line;
  EXPECT_TRUE(programState.session.AdapterPresent);
  EXPECT_EQ(programAdapter.state.PortBase, 0x378);
  EXPECT_EQ(programState.setupMenu.SetupMenuItems[1].label, " Port     LPT1 ");
}

TEST(StartupSearch, AdapterOnlyOnLpt2MovesTheWholePort) {
  const HeadlessRun run = RunHeadless("", {"--sim", "--sim-ports", "2", "--sim-adapter", "2"});
  ASSERT_EQ(run.status, 3);
  EXPECT_EQ(Identifications(run.trace, "0378"), 1);
  EXPECT_EQ(Identifications(run.trace, "0278"), 1);
  const std::vector<std::string> lines = PortLines(run.trace);
  const auto onLpt2 = [](const std::string& l) { return l.find(" 027") != std::string::npos; };
  const auto moved = std::ranges::find_if(lines, onLpt2);
  ASSERT_NE(moved, lines.end());
  for (auto it = moved; it != lines.end(); ++it) EXPECT_NE(it->find(" 027"), std::string::npos) << *it;
  EXPECT_GT(CountLines(run.trace, "in 0279"), 0);
  EXPECT_GT(CountLines(run.trace, "out 027A"), 0);
  EXPECT_TRUE(programState.session.AdapterPresent);
  EXPECT_EQ(programAdapter.state.PortBase, 0x278);
  EXPECT_EQ(programAdapter.state.StatusPort, 0x279);
  EXPECT_EQ(programAdapter.state.ControlPort, 0x27A);
  EXPECT_EQ(programState.setupMenu.SetupMenuItems[1].label, " Port     LPT2 ");
  EXPECT_EQ(SnapshotRow(run.screens.back(), 1).substr(22, 36), "Z8 Programmer with adapter ROLT PLUS");
}

// The insert prompt, as the missing adapter leaves it on the screen.
void ExpectInsertPrompt(const HeadlessRun& run) {
  // Needs a run that left at least one screen, as back() on an empty list is undefined.
  const std::string& screen = run.screens.back();
  const std::string& attrs = run.attrs.back();
  EXPECT_EQ(SnapshotRow(screen, 1), Padded("Insert K47 adapter to ROLT before executing program"));
  EXPECT_EQ(SnapshotRow(screen, 2), Padded("Press enter to pass..."));
  for (int column = 1; column <= 51; ++column) {
    // "K47 adapter" and the blank after it stand in columns 8 to 19. 0x8F is white on black with
    // bit 7 set, the blink bit. The whole line is 51 characters long.
    const uint8_t expected = column >= 8 && column <= 19 ? 0x8F : WhiteOnBlack;
    EXPECT_EQ(SnapshotAttr(attrs, column, 1), expected) << "column " << column;
  }
  for (int row = 3; row <= 25; ++row) EXPECT_EQ(SnapshotRow(screen, row), std::string(80, ' '));
  EXPECT_EQ(CountLines(run.trace, "bell"), 2);
}

TEST(StartupSearch, NoAdapterAnyKeyButEnterEndsAtOnceLeavingThePrompt) {
  const HeadlessRun waiting = RunHeadless("", {"--sim", "--sim-adapter", "0"});
  ASSERT_EQ(waiting.status, 3);
  ExpectInsertPrompt(waiting);
  EXPECT_EQ(Identifications(waiting.trace, "0378"), 2);  // no LPT2: both tries on LPT1
  EXPECT_EQ(programState.setupMenu.SetupMenuItems[1].label, " Port     LPT1 ");

  for (const char* key : {"<Esc>", "<Left>", "x", " "}) {
    const HeadlessRun run = RunHeadless(key, {"--sim", "--sim-adapter", "0"});
    EXPECT_EQ(run.status, 0) << key;
    ExpectInsertPrompt(run);
    EXPECT_FALSE(programState.session.AdapterPresent);
    // Nothing reaches the adapter after the prompt: no shutdown.
    EXPECT_EQ(PortLines(run.trace), PortLines(waiting.trace)) << key;
  }
}

TEST(StartupSearch, NoAdapterEnterGoesOnWithoutIt) {
  const HeadlessRun run = RunHeadless("<Enter>", {"--sim", "--sim-ports", "3", "--sim-adapter", "0"});
  ASSERT_EQ(run.status, 3);
  EXPECT_FALSE(programState.session.AdapterPresent);
  EXPECT_EQ(programAdapter.state.PortBase, 0x278);  // the search ended on LPT2
  EXPECT_EQ(programState.setupMenu.SetupMenuItems[1].label, " Port     LPT2 ");
  const std::string& screen = run.screens.back();
  EXPECT_EQ(SnapshotRow(screen, 1), Padded("                      Z8 Programmer with adapter ROLT PLUS"));
  EXPECT_EQ(SnapshotRow(screen, 2).substr(0, 26), std::string(26, ' '));
  EXPECT_EQ(SnapshotRow(screen, 2).find("Press"), std::string::npos);
  EXPECT_EQ(SnapshotRow(screen, 3).substr(2, 9), " Program ");
}

// The latches as the adapter search leaves them, for a run of AdapterShutdown alone.
std::array<uint8_t, 6> searchedLatches;

TEST(StartupQuit, QuitShutsTheAdapterDownAndClearsTheScreen) {
  const HeadlessRun before = RunHeadless("");
  searchedLatches = programAdapter.state.LatchImage;
  const HeadlessRun shutdown = RunHeadlessProgram(
      [] {
        ResetProgramState();
        SelectPort(programAdapter, BiosLptBase(1));
        programAdapter.state.LatchImage = searchedLatches;
        AdapterShutdown(programAdapter);
      },
      "");
  const HeadlessRun run = RunHeadless("<Left><Enter>");
  EXPECT_EQ(run.status, 0);
  // Quit adds one shutdown to what the start-up sent, and nothing else.
  std::vector<std::string> expected = PortLines(before.trace);
  const std::vector<std::string> shutdownLines = PortLines(shutdown.trace);
  ASSERT_FALSE(shutdownLines.empty());
  expected.insert(expected.end(), shutdownLines.begin(), shutdownLines.end());
  EXPECT_EQ(PortLines(run.trace), expected);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(SnapshotRow(run.screens.back(), row), std::string(80, ' '));
    for (int column = 1; column <= 80; ++column) ASSERT_EQ(SnapshotAttr(run.attrs.back(), column, row), 0x07);
  }
}

// A PC that hands over a text attribute and a cursor shape of its own: Quit gives the
// attribute back, the editor gets the shape, and the cursor is left as the bar left it.
TEST(StartupQuit, KeepsTheAttributeAndCursorFoundAtStart) {
  const HeadlessRun run = RunHeadlessProgram(
      [] {
        ResetProgramState();
        SetTextAttr(0x1B);
        BiosSetCursorType(0, 13);
        FullScreenMain();
      },
      "<Left><Enter>");
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(programState.session.StartupCursor[0], 0);
  EXPECT_EQ(programState.session.StartupCursor[1], 13);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(SnapshotRow(run.screens.back(), row), std::string(80, ' '));
    for (int column = 1; column <= 80; ++column) ASSERT_EQ(SnapshotAttr(run.attrs.back(), column, row), 0x1B);
  }
  uint8_t start = 0, end = 0;
  BiosGetCursorType(start, end);
  EXPECT_EQ(start, 6);
  EXPECT_EQ(end, 7);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
}

}  // namespace
