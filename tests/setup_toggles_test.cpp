// The Setup toggles called directly, on PCs the simulator's command line cannot make: a
// BIOS without LPT1, and ports that record every access.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/test_program.h"
#include "adapter/latches.h"
#include "state/settings.h"
#include "app/setup_menu.h"
#include "tests/screen_fixture.h"

namespace {

using namespace screen_test;

// A port that counts every register access.
class CountingPort final : public ParallelPortRegisters {
 public:
  explicit CountingPort(int& accesses) : accesses_(accesses) {}
  void WriteData(uint8_t) override { ++accesses_; }
  void WriteControl(uint8_t) override { ++accesses_; }
  uint8_t ReadStatus() override { ++accesses_; return 0x78; }

 private:
  int& accesses_;
};

class SetupToggleTest : public ScreenTest {
 protected:
  // Lists the ports whose base is not 0 as LPT1..LPT3.
  void InstallPorts(std::array<uint16_t, 3> bases) {
    PcSetup setup;
    for (int i = 0; i < 3; ++i) {
      if (bases[i] == 0) continue;
      setup.ports[i] = std::make_unique<CountingPort>(accesses_);
      setup.portBase[i] = bases[i];
    }
    Install("", std::move(setup));
    SetWindow(2, 5, 79, 24);
  }
  const std::string& Label(uint16_t item) { return programState.setupMenu.SetupMenuItems[item].label; }

  int accesses_ = 0;
};

TEST_F(SetupToggleTest, PortToggleNeverSelectsAnAbsentPort) {
  struct Case {
    std::array<uint16_t, 3> bases;
    uint16_t start;                 // PortBase before the first press (0: none selected)
    std::vector<uint16_t> bases_after;  // after each press
    std::vector<int> lpt_labels;        // label's LPT number after each press
  };
  const Case cases[] = {
      {{0x378, 0, 0}, 0x378, {0x378, 0x378}, {1, 1}},
      {{0x378, 0, 0x3BC}, 0x378, {0x378}, {1}},  // no LPT2: LPT3 is never reached from LPT1
      {{0, 0x278, 0x3BC}, 0x278, {0x3BC, 0x3BC}, {3, 3}},  // no LPT1: stays where it is
      {{0, 0x278, 0}, 0x278, {0x278}, {1}},
      {{0, 0, 0}, 0, {0}, {1}},
  };
  for (const Case& c : cases) {
    accesses_ = 0;
    InstallPorts(c.bases);
    if (c.start != 0) SelectPort(programAdapter, c.start);
    for (std::size_t i = 0; i < c.bases_after.size(); ++i) {
      PortToggle(programAdapter, programState.session, programState.setupMenu, SetupMenuLeft,
                 PortItem);
      EXPECT_EQ(programAdapter.state.PortBase, c.bases_after[i]) << "press " << i + 1;
      EXPECT_EQ(Label(PortItem), PortLabels[c.lpt_labels[i]]) << "press " << i + 1;
    }
    // Only a move to another port searches it for the adapter.
    EXPECT_EQ(accesses_ != 0, c.bases_after.front() != c.start);
  }
}

TEST_F(SetupToggleTest, ToggleWritesTheLabelAtItsPlace) {
  InstallPorts({0x378, 0x278, 0});
  SelectPort(programAdapter, 0x378);
  PortToggle(programAdapter, programState.session, programState.setupMenu, SetupMenuLeft,
             PortItem);
  EXPECT_EQ(RowText(6, 49, 15), " Port     LPT2 ");  // work-area column 48, row 2
  LoadMethodToggle(programState.settings, programState.setupMenu, SetupMenuLeft, LoadItem);
  EXPECT_EQ(RowText(7, 49, 15), " Load      Odd ");
}

TEST_F(SetupToggleTest, DeviceTypeResetsTheDeviceRangeButNotTheBufferStart) {
  struct Press {
    uint16_t startDevice;  // set before the press
    const char* label;
    int top;
  };
  // From the Z86E08 to the Z86E04 and back.
  for (const Press p :
       {Press{0x100, " Type   Z86E04 ", 1023}, Press{0x10, " Type   Z86E08 ", 2047}}) {
    programState.settings.StartDevice = p.startDevice;
    programState.settings.EndDevice = 0x200;
    programState.settings.StartBuffer = 0x50;
    DeviceTypeToggle(programState.settings, programState.setupMenu, SetupMenuLeft, TypeItem);
    EXPECT_EQ(Label(TypeItem), p.label);
    EXPECT_EQ(programState.settings.DeviceTop, p.top);
    EXPECT_EQ(programState.settings.StartDevice, 0);
    EXPECT_EQ(programState.settings.EndDevice, p.top);
    EXPECT_EQ(programState.settings.StartBuffer, 0x50);
  }
}

}  // namespace
