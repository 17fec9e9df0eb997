// Start-up on PCs whose BIOS lists no LPT1: it starts on LPT2 when there is one (and the
// Setup menu names it, whether or not the adapter answers there), and with no LPT1 and no
// LPT2 it touches no port at all and asks for the adapter at once.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "tests/test_program.h"
#include "adapter/latches.h"
#include "app/main_loop.h"
#include "state/settings.h"
#include "app/setup_menu.h"
#include "platform/pc/trace.h"
#include "sim/simulated_pc.h"
#include "tests/headless_run.h"
#include "tests/screen_fixture.h"

namespace {

using namespace screen_test;

// A port with nothing plugged in.
class EmptyPort final : public ParallelPortRegisters {
 public:
  void WriteData(uint8_t) override {}
  void WriteControl(uint8_t) override {}
  uint8_t ReadStatus() override { return 0x7F; }
};

class StartupPorts : public ScreenTest {
 protected:
  // Runs the program on a PC listing the ports whose base is not 0 until it ends or the
  // keys are used up (status 3); returns its trace.
  std::string Run(std::array<uint16_t, 3> bases, std::string keys, int expectedStatus) {
    PcSetup setup;
    for (int i = 0; i < 3; ++i) {
      if (bases[i] == 0) continue;
      setup.ports[i] = std::make_unique<EmptyPort>();
      setup.portBase[i] = bases[i];
    }
    return Run(std::move(setup), std::move(keys), expectedStatus);
  }
  // The same on the PC `setup` describes.
  std::string Run(PcSetup setup, std::string keys, int expectedStatus) {
    Install(std::move(keys), std::move(setup));
    const std::string path = TemporaryPath("startup-trace");
    OpenTrace(path);
    int status = 0;  // returning from ProgramMain is the end through Quit
    try {
      FullScreenMain();
    } catch (const ProgramEnded& end) {
      status = end.status;
    }
    EXPECT_EQ(status, expectedStatus);
    CloseTrace();
    std::string trace = ReadWholeFile(path);
    std::remove(path.c_str());
    return trace;
  }
};

TEST_F(StartupPorts, WithoutLpt1StartsOnLpt2) {
  const std::string trace = Run({0, 0x278, 0}, Esc, 0);
  EXPECT_EQ(programAdapter.state.PortBase, 0x278);
  EXPECT_EQ(programState.setupMenu.SetupMenuItems[PortItem].label, " Port     LPT2 ");
  EXPECT_NE(trace.find("out 0278"), std::string::npos);
  EXPECT_EQ(trace.find(" 000"), std::string::npos);  // nothing at I/O addresses 0 to 2
  EXPECT_EQ(RowText(2, 1, 22), "Press enter to pass...");
}

// The adapter answers on LPT2 at the first try, so the search never moves: the start port
// itself is named.
TEST_F(StartupPorts, WithoutLpt1TheAdapterOnLpt2IsFoundAndNamed) {
  SimOptions options;
  options.ports = 2;
  options.adapterPort = 2;
  SimulatedPc pc;
  std::string error;
  ASSERT_TRUE(BuildSimulatedPc(options, pc, error)) << error;
  PcSetup setup;
  setup.ports[1] = std::move(pc.ports[1]);
  setup.portBase[1] = pc.portBase[1];
  Run(std::move(setup), "", 3);  // the keys run out on the menu bar
  EXPECT_TRUE(programState.session.AdapterPresent);
  EXPECT_EQ(programAdapter.state.PortBase, pc.portBase[1]);
  EXPECT_EQ(programState.setupMenu.SetupMenuItems[PortItem].label, " Port     LPT2 ");
}

TEST_F(StartupPorts, WithoutLpt1AndLpt2TouchesNoPortAndAsksAtOnce) {
  const std::string trace = Run({0, 0, 0x3BC}, Enter + Left + Enter, 0);  // Quit too
  EXPECT_EQ(programAdapter.state.PortBase, 0);
  EXPECT_FALSE(programState.session.AdapterPresent);
  EXPECT_EQ(trace.find("out "), std::string::npos) << trace;
  EXPECT_EQ(trace.find("in "), std::string::npos) << trace;
}

}  // namespace
