// The real-port path end to end: the program with the system's libieee1284 over the emulated
// ppdev device gives the same trace and leaves the same chip as the same run on --sim, and
// every port failure gives its plain message and the documented ending.
#include <gtest/gtest.h>

#include <ostream>

#include "tests/device_fixture.h"
#include "tests/real_path_run.h"

namespace device_test {
namespace {

struct PathCase {
  const char* name;
  std::string keys;
  std::vector<std::string> sim;  // --sim-* options beyond the chip
  Image chip;
  int status;
  bool realTime;  // the run pulses the program line: the emulated chip measures real time
  bool programs = false;  // the run changes the chip
  friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }
};

const std::string Quit = "<Left><Enter>";
const std::vector<Fill> Pattern = {{"0", "7FF", "5A"}, {"100", "1FF", "A5"}, {"7FF", "7FF", "C3"}};

Image Programmed() { return FilledBuffer(Pattern); }
Image PartlyWritten() {
  Image chip = BlankImage();
  for (int i = 0x40; i < 0x80; ++i) chip[i] = static_cast<uint8_t>(i * 7);
  return chip;
}

class RealPathEqualsSim : public ::testing::TestWithParam<PathCase> {};

TEST_P(RealPathEqualsSim, SameTraceAndSameChip) {
  const PathCase& c = GetParam();
  ChipFile simChip(c.chip), realChip(c.chip);
  std::vector<std::string> simOptions = {"--sim-chip", simChip.Path()};
  std::vector<std::string> realOptions = {"--sim-chip", realChip.Path()};
  simOptions.insert(simOptions.end(), c.sim.begin(), c.sim.end());
  realOptions.insert(realOptions.end(), c.sim.begin(), c.sim.end());

  const PathRun sim = RunSimPath(c.keys, simOptions);
  const PathRun real = RunRealPath(c.keys, {realOptions, "", c.realTime, std::nullopt});

  ASSERT_EQ(sim.status, c.status) << sim.err;
  EXPECT_EQ(real.status, c.status) << real.err;
  EXPECT_EQ(CountLines(sim.trace, "fault"), 0);
  ASSERT_FALSE(sim.trace.empty());
  EXPECT_EQ(real.trace, sim.trace);
  EXPECT_EQ(ProgramAccesses(real.deviceTrace), RegisterLines(sim.trace));
  EXPECT_EQ(real.screens, sim.screens);
  const std::string options = simChip.Options();  // none written back without an adapter
  EXPECT_EQ(simChip.Memory() != c.chip || (!options.empty() && options != NoOptions), c.programs);
  EXPECT_EQ(realChip.Memory(), simChip.Memory());
  EXPECT_EQ(realChip.Options(), simChip.Options());
  EXPECT_EQ(WithoutTimingNotes(real.err).find("z8prog:"), std::string::npos) << real.err;
}

INSTANTIATE_TEST_SUITE_P(
    RealPath, RealPathEqualsSim,
    ::testing::Values(
        PathCase{"StartUpIdentifyAndQuit", Quit, {}, BlankImage(), 0, false},
        PathCase{"Lpt2FallbackWithTwoPorts", Quit, {"--sim-ports", "2", "--sim-adapter", "2"},
                 BlankImage(), 0, false},
        PathCase{"NoAdapterAnywhere", "x", {"--sim-ports", "3", "--sim-adapter", "0"},
                 BlankImage(), 0, false},
        PathCase{"Read", "<Enter>" + DeviceItem(ReadItem) + "<Enter>x<Esc>" + Quit, {},
                 PartlyWritten(), 0, false},
        PathCase{"BlankCheck", "<Enter>" + DeviceItem(BlankItem) + "x<Esc>" + Quit, {},
                 PartlyWritten(), 0, false},
        PathCase{"Compare",
                 FillThenDeviceMenu(Pattern) + DeviceItem(CompareItem) + "<Enter>x<Esc>" + Quit,
                 {}, Programmed(), 0, false},
        PathCase{"ProgramWithAWeakByte",
                 FillThenDeviceMenu(Pattern) + DeviceItem(ProgramItem) +
                     SetAddresses(5, "F8", "107", "") + "<Down><Enter>x<Esc>" + Quit,
                 {"--sim-weak", "100:4"}, BlankImage(), 0, true, true},
        PathCase{"AutoProgramWholeChip",
                 FillThenDeviceMenu(Pattern) + DeviceItem(ProgramItem) + "<Up><Enter>x<Esc>" + Quit,
                 {}, BlankImage(), 0, true, true},
        PathCase{"Lock", "<Enter>" + DeviceItem(LockItem) + "1<Enter>x<Esc>" + Quit, {},
                 Programmed(), 0, true, true}));

}  // namespace
}  // namespace device_test
