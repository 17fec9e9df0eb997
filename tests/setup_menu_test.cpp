// The Setup pull-down end to end on the simulated PC: the toggles step through their values
// and show them in the labels, the port toggle follows the LPT table, and the menu is left
// with the move the main loop expects.
#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "tests/test_program.h"
#include "adapter/latches.h"
#include "state/settings.h"
#include "tests/headless_run.h"
#include "tests/screen_fixture.h"

namespace {

using screen_test::SnapshotColumns;

const std::string OpenSetup = "<Left><Left><Enter>";  // from Program over Quit to Setup

// The label of Setup item `item` as a snapshot shows it (screen column 49, row item + 5).
std::string SetupLabel(const std::string& screen, int item) {
  return SnapshotColumns(SnapshotRow(screen, item + 5), 49, 15);
}

std::vector<std::string> PortLines(const std::vector<std::string>& trace) {
  std::vector<std::string> lines;
  for (const std::string& line : trace)
    if (line.starts_with("out ") || line.starts_with("in ")) lines.push_back(line);
  return lines;
}

struct PortCase {
  const char* ports;
  std::vector<std::string> labels;  // after each Enter on the port item
  uint16_t base;                    // the port selected at the end
};
void PrintTo(const PortCase& c, std::ostream* os) { *os << c.ports; }

class SetupPorts : public ::testing::TestWithParam<PortCase> {};

TEST_P(SetupPorts, ToggleFollowsTheLptTable) {
  const PortCase& c = GetParam();
  const std::vector<std::string> args = {"--sim", "--sim-ports", c.ports};
  std::string keys = OpenSetup;
  for (std::size_t i = 0; i < c.labels.size(); ++i) keys += "<Enter><Snap>";
  const HeadlessRun run = RunHeadless(keys, args);
  ASSERT_EQ(run.status, 3);
  ASSERT_GE(run.screens.size(), c.labels.size());
  for (std::size_t i = 0; i < c.labels.size(); ++i) {
    EXPECT_EQ(SetupLabel(run.screens[i], 1), c.labels[i]) << "press " << i + 1;
    EXPECT_EQ(SnapshotAttr(run.attrs[i], 49, 6), 0x4F) << "the port item stays highlighted";
  }
  EXPECT_EQ(programAdapter.state.PortBase, c.base);
  EXPECT_EQ(programAdapter.state.StatusPort, c.base + 1);
  EXPECT_EQ(programAdapter.state.ControlPort, c.base + 2);
}

// Another port chosen is searched for the adapter as at start-up; the port kept sends nothing.
TEST(SetupPortSearch, AnotherPortIsSearchedForTheAdapter) {
  // Esc closes Setup, Right Right takes the bar to Program, Enter Enter runs the blank check.
  const std::string blankCheck = "<Esc><Right><Right><Enter><Enter>";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string keys;
    bool found;
  };
  const Case cases[] = {
      // Start-up tries LPT1 and LPT2 and asks for the adapter; Setup moves on to LPT3.
      {"the adapter on LPT3", {"--sim", "--sim-ports", "3", "--sim-adapter", "3"},
       "<Enter>" + OpenSetup + "<Enter>" + blankCheck, true},
      {"away from the adapter", {"--sim", "--sim-ports", "2"}, OpenSetup + "<Enter>" + blankCheck,
       false},
      {"back to the adapter", {"--sim", "--sim-ports", "2"},
       OpenSetup + "<Enter><Enter>" + blankCheck, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HeadlessRun run = RunHeadless(c.keys, c.args);
    ASSERT_EQ(run.status, 3);
    EXPECT_EQ(programState.session.AdapterPresent, c.found);
    const std::string& screen = run.screens.back();
    EXPECT_NE(screen.find(c.found ? "Blank ok..." : "No adapter..."), std::string::npos) << screen;
  }

  // On a PC with LPT1 only the toggle keeps the port and sends nothing to it.
  const std::vector<std::string> one = {"--sim"};
  const HeadlessRun startup = RunHeadless("", one);
  const HeadlessRun kept = RunHeadless(OpenSetup + "<Enter><Enter>", one);
  EXPECT_EQ(PortLines(kept.trace), PortLines(startup.trace));
  EXPECT_TRUE(programState.session.AdapterPresent);
}

INSTANTIATE_TEST_SUITE_P(
    Ports, SetupPorts,
    ::testing::Values(
        PortCase{"1", {" Port     LPT1 ", " Port     LPT1 "}, 0x378},
        PortCase{"2", {" Port     LPT2 ", " Port     LPT1 ", " Port     LPT2 "}, 0x278},
        PortCase{"3", {" Port     LPT2 ", " Port     LPT3 ", " Port     LPT1 ", " Port     LPT2 "},
                 0x278}),
    [](const auto& info) { return "Lpt" + std::string(info.param.ports); });

struct ToggleCase {
  const char* name;
  std::string moveToItem;
  int item;
  std::vector<std::string> labels;  // after each Enter
};
void PrintTo(const ToggleCase& c, std::ostream* os) { *os << c.name; }

class SetupToggles : public ::testing::TestWithParam<ToggleCase> {};

TEST_P(SetupToggles, StepThroughTheirValues) {
  const ToggleCase& c = GetParam();
  std::string keys = OpenSetup + c.moveToItem;
  for (std::size_t i = 0; i < c.labels.size(); ++i) keys += "<Enter><Snap>";
  const HeadlessRun run = RunHeadless(keys);
  ASSERT_GE(run.screens.size(), c.labels.size());
  for (std::size_t i = 0; i < c.labels.size(); ++i)
    EXPECT_EQ(SetupLabel(run.screens[i], c.item), c.labels[i]) << "press " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(
    Items, SetupToggles,
    ::testing::Values(
        ToggleCase{"LoadMethod", "<Down>", 2,
                   {" Load      Odd ", " Load     Even ", " Load      All ", " Load      Odd "}},
        ToggleCase{"FileType", "<Down><Down>", 3,
                   {" Motorola  Hex ", " File      Bin ", " Intel     Hex ", " Motorola  Hex "}},
        ToggleCase{"DeviceType", "<Up><Up>", 4, {" Type   Z86E04 ", " Type   Z86E08 "}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SetupSettings, TogglesSetTheSettingsTheyShow) {
  // Load twice (Even), file type three times (Intel hex), device type once (Z86E04).
  RunHeadless(OpenSetup + "<Down><Enter><Enter><Down><Enter><Enter><Enter><Down><Enter>");
  EXPECT_EQ(programState.settings.LoadMethod, 2);
  EXPECT_EQ(programState.settings.FileType, 'H');
  EXPECT_EQ(programState.settings.DeviceTop, 1023);
  EXPECT_EQ(programState.settings.EndDevice, 1023);
  RunHeadless(OpenSetup + "<Down><Down><Enter><Enter>");
  EXPECT_EQ(programState.settings.FileType, 'B');
}

// The menu's record lives for the run: reopened, it shows the item last used, highlighted,
// and the label a toggle wrote.
TEST(SetupSettings, ReopensOnTheLastItemWithItsNewLabel) {
  const HeadlessRun run = RunHeadless(OpenSetup + "<Down><Enter><Esc><Enter>");
  ASSERT_EQ(run.status, 3);
  const std::string& screen = run.screens.back();
  EXPECT_EQ(SetupLabel(screen, 2), " Load      Odd ");
  EXPECT_EQ(SnapshotAttr(run.attrs.back(), 49, 7), 0x4F);
  EXPECT_EQ(SnapshotAttr(run.attrs.back(), 49, 6), 0x70);
}

struct LeaveCase {
  const char* name;
  std::string keys;
  uint16_t mainSelection;
  BarMove barMove;
};
void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class SetupLeave : public ::testing::TestWithParam<LeaveCase> {};

TEST_P(SetupLeave, GivesTheMoveAndRestoresTheScreen) {
  const LeaveCase& c = GetParam();
  const HeadlessRun run = RunHeadless("<Left><Left><Snap><Enter>" + c.keys);
  ASSERT_EQ(run.status, 3);
  EXPECT_EQ(programState.session.MainSelection, c.mainSelection);
  EXPECT_EQ(programState.session.BarMove, c.barMove);
  const std::string& before = run.screens.front();
  const std::string& after = run.screens.back();
  for (int row = 4; row <= 23; ++row) {
    EXPECT_EQ(SnapshotRow(after, row), SnapshotRow(before, row)) << "row " << row;
    for (int column = 1; column <= 80; ++column)
      ASSERT_EQ(SnapshotAttr(run.attrs.back(), column, row), SnapshotAttr(run.attrs.front(), column, row))
          << column << "," << row;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SetupLeave,
    ::testing::Values(LeaveCase{"Esc", "<Esc>", 4, BarMove::Stay},
                      LeaveCase{"Exit", "<Down><Down><Down><Down><Enter>", 4, BarMove::Stay},
                      LeaveCase{"ExitAfterWrapping", "<Up><Enter>", 4, BarMove::Stay},
                      LeaveCase{"LeftToEdit", "<Left>", 3, BarMove::Left},
                      LeaveCase{"RightToQuit", "<Right>", 5, BarMove::Right}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
