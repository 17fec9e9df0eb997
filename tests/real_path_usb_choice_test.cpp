// The refusal of pulses through a USB port belongs to that port alone: beside it, an ordinary
// port programs as ever, and an adapter moved to the USB port is refused there.
#include <gtest/gtest.h>

#include "buffer/record_writer.h"
#include "tests/device_fixture.h"
#include "tests/real_path_run.h"

namespace device_test {
namespace {

TEST(RealPathUsbChoice, OnlyTheUsbPortRefusesPulses) {
  SKIP_WITHOUT_PORT_ACCESS();
  const std::string input = TemporaryPath("usb-choice.hex");
  WriteWholeFile(input, IntelHexText(Image(16, 0x3C), 0));
  const struct {
    const char* adapter;  // the LPT with the adapter, found by the search: both ports open
    int status;
  } cases[] = {{"1", 0}, {"2", 5}};
  for (const auto& c : cases) {
    ChipFile chip(BlankImage());
    const PathRun run = RunRealPath(
        "", {{"--sim-ports", "2", "--sim-usb", "2", "--sim-adapter", c.adapter, "--sim-chip",
              chip.Path()}},
        {"program", input, "--range", "0-F"});
    EXPECT_EQ(run.status, c.status) << "adapter on LPT" << c.adapter << ": " << run.err;
    EXPECT_EQ(chip.Memory() != BlankImage(), c.status == 0) << "adapter on LPT" << c.adapter;
  }
  std::filesystem::remove(input);
}

}  // namespace
}  // namespace device_test
