// The main loop's dispatch and pulled-down mode, driven end to end with key scripts. Each
// script stops where the program waits, so the bar's state and the screen can be read.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/test_program.h"
#include "app/main_menu.h"
#include "state/settings.h"
#include "tests/headless_run.h"
#include "tests/screen_fixture.h"

namespace {

using screen_test::SnapshotColumns;

// What stands at the end of a script: the bar's item and mode, and one piece of text
// expected on the screen at (column, row).
struct LoopCase {
  const char* name;
  const char* keys;
  uint16_t mainSelection;
  BarMove barMove;
  int column, row;
  std::string text;
};

void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }

class MainLoop : public ::testing::TestWithParam<LoopCase> {};

TEST_P(MainLoop, WalksThroughThePullDowns) {
  const LoopCase& c = GetParam();
  const HeadlessRun run = RunHeadless(c.keys);
  ASSERT_EQ(run.status, 3);
  EXPECT_EQ(programState.session.MainSelection, c.mainSelection);
  EXPECT_EQ(programState.session.BarMove, c.barMove);
  const std::string row = SnapshotRow(run.screens.back(), c.row);
  EXPECT_EQ(SnapshotColumns(row, c.column, c.text.size()), c.text) << row;
}

const std::string BarHelp(int item) { return std::string(MainMenuHelp[item]); }

INSTANTIATE_TEST_SUITE_P(
    Keys, MainLoop,
    ::testing::Values(
        // Left out of the device menu wraps to Quit, which has no open mark: it waits.
        LoopCase{"DeviceLeftHighlightsQuit", "<Enter><Left>", 5, BarMove::Left, 3, 24, BarHelp(5)},
        LoopCase{"SetupRightHighlightsQuit", "<Left><Left><Enter><Right>", 5, BarMove::Right, 3, 24, BarHelp(5)},
        LoopCase{"FileLeftOpensTheDeviceMenu", "<Right><Enter><Left>", 1, BarMove::Left, 3, 6, "  Blank   "},
        LoopCase{"FileRightWaitsOnEdit", "<Right><Enter><Right>", 3, BarMove::Right, 3, 24, BarHelp(3)},
        LoopCase{"EscThenArrowOnlyMovesTheBar", "<Enter><Esc><Right>", 2, BarMove::Stay, 3, 24, BarHelp(2)},
        // The editor leaves the mode as it found it: Right then opens Setup at once.
        LoopCase{"EditorKeepsPulledDownMode", "<Right><Enter><Right><Enter><Esc><Right>", 4, BarMove::Right, 49, 6,
                 " Port     LPT1 "},
        LoopCase{"SetupLeftGoesToEditAndWaits", "<Left><Left><Enter><Left>", 3, BarMove::Left, 3, 24, BarHelp(3)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MainLoopQuit, QuitEndsInTheSameKeystroke) {
  const HeadlessRun run = RunHeadless("<Left><Enter>");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(programState.session.MainSelection, 5);
  EXPECT_EQ(programState.session.BarMove, BarMove::Quit);
}

}  // namespace
