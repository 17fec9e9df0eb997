// A parallel port provided by a USB adapter queues its writes: no pulse width at its pins is
// known. Such a port is named at start-up and in the port check, reading works on it, and
// Program, Auto Program and Lock are refused unless --risk-usb-timing is given.
#include <gtest/gtest.h>

#include <sstream>

#include "buffer/record_writer.h"
#include "tests/device_fixture.h"
#include "tests/real_path_run.h"

namespace device_test {
namespace {

// Both tests look for this text whole in the error output, line end included, so a change of
// wording in the program has to be made here too.
const std::string Note =
    "z8prog: parport0 (/dev/parport0) is a USB parallel port: it queues its writes, so no pulse "
    "width at the pins is known; Program, Auto Program and Lock are refused on it "
    "(--risk-usb-timing allows them)\n";

TEST(RealPathUsb, BatchCommandsThatPulseAreRefusedUnlessAskedFor) {
  SKIP_WITHOUT_PORT_ACCESS();
  const std::string input = TemporaryPath("usb-input.hex");
  // Sixteen bytes of 3C from address 0 fill the range 0-F exactly. They have to differ from a
  // blank chip, or the last case could not show that it programmed.
  WriteWholeFile(input, IntelHexText(Image(16, 0x3C), 0));
  struct Case {
    std::vector<std::string> args;
    int status;
    bool programs;
  };
  const Case cases[] = {
      {{"identify"}, 0, false},
      {{"program", input, "--range", "0-F"}, 5, false},
      {{"auto", input}, 5, false},
      {{"lock", "protect"}, 5, false},
      {{"program", input, "--range", "0-F", "--risk-usb-timing"}, 0, true},
  };
  for (const Case& c : cases) {
    // A fresh blank chip for each case keeps one case's programming out of the next one's checks.
    ChipFile chip(BlankImage());
    const PathRun run = RunRealPath("", {{"--sim-chip", chip.Path(), "--sim-usb", "1"}}, c.args);
    EXPECT_EQ(run.status, c.status) << c.args[0] << ": " << run.err;
    // Only the last argument is looked at, so a case that takes the risk must put the option at
    // the end. The note is expected in every other case, even for identify, which is not refused.
    const bool risked = c.args.back() == "--risk-usb-timing";
    EXPECT_EQ(run.err.find(Note) != std::string::npos, !risked) << run.err;
    if (c.status == 5) {
      EXPECT_NE(run.err.find("z8prog: LPT1 is a USB parallel port: it queues its writes, so no "
                             "pulse width at the pins is known and a chip could be programmed "
                             "wrongly; " + c.args[0] + " is refused on it (--risk-usb-timing "
                             "allows it)\n"),
                std::string::npos)
          << run.err;
      // Searching backwards from position 0 can match only at the very start, so the output must
      // begin with, for example, "lock protect: failed at port, ".
      EXPECT_EQ(run.out.rfind(c.args[0] + (c.args[0] == "lock" ? " protect" : "") +
                                  ": failed at port, ", 0),
                0u)
          << run.out;
    }
    EXPECT_EQ(chip.Memory() != BlankImage(), c.programs) << c.args[0];
    // A lock pulse that got through would show in the options, which the memory comparison above
    // does not cover.
    EXPECT_EQ(chip.Options().find("protect=1"), std::string::npos) << c.args[0];
  }
  std::filesystem::remove(input);
}

TEST(RealPathUsb, TheFullScreenRefusesProgrammingAndThePortCheckSaysSo) {
  SKIP_WITHOUT_PORT_ACCESS();
  ChipFile chip(BlankImage());
  // The buffer is filled with 00 so that any programming that got through would change the blank
  // chip.
  const std::string keys = FillThenDeviceMenu({{"0", "7FF", "00"}}) + DeviceItem(ProgramItem) +
                           "<Up><Enter><Snap>x<Esc>" +
                           "<Down><Enter><Snap>x<Esc><Left><Enter>";  // the menu reopens on Program
  const PathRun run = RunRealPath(keys, {{"--sim-chip", chip.Path(), "--sim-usb", "1"}});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find(Note), std::string::npos) << run.err;
  int refusals = 0;
  for (const std::string& screen : run.screens)
    if (screen.find(" USB port: refused ") != std::string::npos) ++refusals;
  EXPECT_EQ(refusals, 2) << "Auto Program and Lock";
  EXPECT_EQ(chip.Memory(), BlankImage());
  EXPECT_EQ(CountLines(run.deviceTrace, "fault"), 0);

  // No keys and no chip file are given: the check reports the USB port on the normal output and
  // still ends with status 0.
  const PathRun check = RunRealPath("", {{"--sim-usb", "1"}}, {"--check-ports"});
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_NE(check.out.find("; USB port: writes queued, no pulse width at the pins known, "
                           "programming refused\n"),
            std::string::npos)
      << check.out;
}

// A port is taken for a USB adapter's as the kernel shows one (base 0, ppdev's device under a
// USB interface), and a PC port, at a legacy base or a PCIe card's, is not.
TEST(RealPathUsb, OnlyTheUsbAdaptersPortIsTakenForOne) {
  SKIP_WITHOUT_PORT_ACCESS();
  const PathRun check = RunRealPath(
      "", {{"--sim-ports", "3", "--sim-bases", "378,D010,3BC", "--sim-usb", "3"}}, {"--check-ports"});
  EXPECT_EQ(check.status, 0) << check.err;
  std::vector<std::string> lines;
  std::istringstream out(check.out);
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 3u) << check.out;
  const std::string usb = "; USB port: writes queued";
  EXPECT_EQ(lines[0].rfind("LPT1 parport0 /dev/parport0 base 0378: ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[0].find(usb), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1].rfind("LPT2 parport1 /dev/parport1 base D010: ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[1].find(usb), std::string::npos) << lines[1];
  EXPECT_EQ(lines[2].rfind("LPT3 parport2 /dev/parport2 base ", 0), 0u) << lines[2];
  EXPECT_NE(lines[2].find(usb), std::string::npos) << lines[2];
}

}  // namespace
}  // namespace device_test
