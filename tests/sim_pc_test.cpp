// The simulated PC: its ports, and the chip file with its options file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <unistd.h>

#include "sim/status_pins.h"
#include "tests/sim_bus.h"

namespace {

// The pid in the name: suites of several build folders may run at once on one machine.
std::string TempPath(const std::string& name) {
  return testing::TempDir() + "z8sim_" + std::to_string(getpid()) + "_" + name;
}

// The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
// before the next step opens it. Binary mode keeps "\r\n" as written.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string, so its absence shows up as a failed
// comparison in the caller.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(SimPc, PortsAtTheirBasesWithTheAdapterOnOne) {
  struct Case {
    int ports, adapterPort;
  };
  for (const Case c : {Case{1, 1}, Case{3, 2}, Case{2, 0}, Case{3, 3}}) {
    SimulatedPc pc;
    std::string error;
    ASSERT_TRUE(BuildSimulatedPc({c.ports, c.adapterPort, "", {}, {}, 0, {}}, pc, error)) << error;
    const std::array<uint16_t, 3> bases = {0x0378, 0x0278, 0x03BC};
    for (int i = 0; i < 3; ++i) {
      const bool listed = i < c.ports;
      EXPECT_EQ(pc.ports[i] != nullptr, listed);
      EXPECT_EQ(pc.portBase[i], listed ? bases[i] : 0);
      if (!listed || i + 1 == c.adapterPort) continue;
      // A bare port: writes go nowhere, the status pins float high.
      pc.ports[i]->WriteData(0x00);
      pc.ports[i]->WriteControl(0x04);
      EXPECT_EQ(pc.ports[i]->ReadStatus(), UndrivenStatus);
    }
    EXPECT_EQ(pc.adapter != nullptr, c.adapterPort != 0);
  }
}

// A line of adapters on one PC: each port its own adapter with its own chip.
TEST(SimPc, SeveralAdaptersEachWithItsOwnChip) {
  const std::string first = TempPath("line_first.bin");
  const std::string third = TempPath("line_third.bin");
  WriteFile(first, std::string(1024, '\x11'));
  WriteFile(third, std::string(2048, '\x33'));
  SimulatedPc pc;
  std::string error;
  ASSERT_TRUE(BuildSimulatedPc({3, 1, first, {}, {}, 0, {{3, third}, {2, ""}}}, pc, error)) << error;
  ASSERT_TRUE(pc.adapters[0] && pc.adapters[1] && pc.adapters[2]);
  EXPECT_EQ(pc.adapter, pc.adapters[0]);
  EXPECT_EQ(pc.adapters[0]->Chip().memory, std::vector<uint8_t>(1024, 0x11));
  EXPECT_EQ(pc.adapters[1]->Chip().memory, std::vector<uint8_t>(2048, 0xFF));
  EXPECT_EQ(pc.adapters[2]->Chip().memory, std::vector<uint8_t>(2048, 0x33));
  EXPECT_EQ(pc.adapters[2]->ChipFile(), third);
  // A latch written on one port reaches that adapter alone.
  pc.ports[1]->WriteData(0xA5);
  EXPECT_NE(pc.adapters[1]->SavedRegisters().data, pc.adapters[0]->SavedRegisters().data);
  std::filesystem::remove(first);
  std::filesystem::remove(third);
}

TEST(SimPc, RefusesWhatCannotBeBuilt) {
  const std::string wrongSize = TempPath("wrong_size.bin");
  WriteFile(wrongSize, std::string(1000, '\xFF'));
  const std::string badOptions = TempPath("bad_options.bin");
  WriteFile(badOptions, std::string(1024, '\xFF'));
  WriteFile(badOptions + ".options", "protect=2\n");
  const SimOptions cases[] = {
      {1, 1, wrongSize, {}, {}, 0, {}},
      {1, 1, badOptions, {}, {}, 0, {}},
      {1, 2, "", {}, {}, 0, {}},              // adapter on an unlisted port
      {4, 1, "", {}, {}, 0, {}},
      {1, 1, "", {{0x800, 1}}, {}, 0, {}},    // weak byte beyond a Z86E08
      {1, 1, "", {{0x10, -1}}, {}, 0, {}},
      {1, 1, "", {}, {0x800}, 0, {}},         // drifting byte beyond a Z86E08
      {2, 1, "", {}, {}, 0, {{1, ""}}},       // two adapters on one port
      {2, 1, "", {}, {}, 0, {{3, ""}}},       // a further adapter on an unlisted port
      {2, 0, "", {}, {}, 0, {{2, ""}}},       // a further adapter without a first
      {2, 1, "", {}, {}, 0, {{2, wrongSize}}},
  };
  for (const SimOptions& options : cases) {
    SimulatedPc pc;
    std::string error;
    EXPECT_FALSE(BuildSimulatedPc(options, pc, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(pc.adapter, nullptr) << "nothing to write back over the refused file";
  }
  SimulatedPc pc;
  std::string error;
  BuildSimulatedPc({1, 1, wrongSize, {}, {}, 0, {}}, pc, error);
  EXPECT_NE(error.find("1000 bytes"), std::string::npos) << error;
  EXPECT_EQ(ReadFile(wrongSize), std::string(1000, '\xFF'));
  std::filesystem::remove(wrongSize);
  std::filesystem::remove(badOptions);
  std::filesystem::remove(badOptions + ".options");
}

TEST(SimChipFile, MissingFileIsABlankZ86E08WrittenBackWithItsOptions) {
  const std::string path = TempPath("missing.bin");
  std::filesystem::remove(path);
  WriteFile(path + ".options", "protect=1\n");  // stale: ignored without the image
  SimBus bus({1, 1, path, {}, {}, 0, {}});
  EXPECT_EQ(bus.sim->Chip().memory, std::vector<uint8_t>(Z86E08Size, 0xFF));
  EXPECT_FALSE(bus.sim->Chip().protect);
  std::string error;
  ASSERT_TRUE(WriteBackChip(*bus.sim, error)) << error;
  EXPECT_EQ(ReadFile(path), std::string(2048, '\xFF'));
  EXPECT_EQ(ReadFile(path + ".options"), "protect=0\nlownoise=0\n");
  std::filesystem::remove(path);
  std::filesystem::remove(path + ".options");
}

TEST(SimChipFile, RoundTripOfAZ86E04WithOptions) {
  const std::string path = TempPath("e04.bin");
  std::string image(1024, '\0');
  for (int i = 0; i < 1024; ++i) image[i] = static_cast<char>(i * 7);
  WriteFile(path, image);
  WriteFile(path + ".options", "lownoise=1\r\nprotect=0\r\n");
  {
    SimBus bus({1, 1, path, {}, {}, 0, {}});
    const SimulatedChip& chip = bus.sim->Chip();
    ASSERT_EQ(chip.memory.size(), 1024u);
    EXPECT_EQ(std::string(chip.memory.begin(), chip.memory.end()), image);
    EXPECT_TRUE(chip.lowNoise);
    EXPECT_FALSE(chip.protect);
    // Program one byte, and the protect bit, through the port.
    bus.ProgramMode();
    bus.ClearAddress();
    bus.Clock(3);
    bus.Write(5, 0x01);
    bus.Pulse(1000);
    bus.Write(5, 0xFF);
    bus.Set(3, 3, true);  // option 0 -> 5 -> 12
    bus.Set(1, 5, false);
    bus.Set(4, 3, true);  // data drive off
    bus.Pulse(200000);
    EXPECT_TRUE(bus.sim->Faults().empty());
    std::string error;
    ASSERT_TRUE(WriteBackChip(*bus.sim, error)) << error;
  }
  image[3] = static_cast<char>(image[3] & 0x01);
  EXPECT_EQ(ReadFile(path), image);
  EXPECT_EQ(ReadFile(path + ".options"), "protect=1\nlownoise=1\n");
  std::filesystem::remove(path);
  std::filesystem::remove(path + ".options");
}

TEST(SimChipFile, NoFileNamedWritesNothing) {
  SimBus bus;
  std::string error;
  EXPECT_TRUE(WriteBackChip(*bus.sim, error));
  EXPECT_TRUE(error.empty());
}

}  // namespace
