// Batch commands through the real-port path: the system's libieee1284 over the emulated ppdev
// device drives the adapter exactly as --sim does, and a port that cannot be claimed ends the
// command with status 5 and says why.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <ostream>

#include "buffer/record_writer.h"
#include "tests/device_fixture.h"
#include "tests/real_path_run.h"

namespace device_test {
namespace {

using Json = nlohmann::json;

struct PathCase {
  const char* name;
  std::vector<std::string> args;  // FILE: the input, OUT: an output file
  Image chip;
  std::vector<std::string> simArgs = {};  // on --sim, when they differ
  friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }
};

Image Pattern(size_t count) {
  Image bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 11 + 5);
  return bytes;
}
Image ProgrammedPattern() {
  Image chip = BlankImage();
  const Image bytes = Pattern(16);
  std::copy(bytes.begin(), bytes.end(), chip.begin());
  return chip;
}

class BatchRealPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(BatchRealPath, DrivesTheAdapterAsTheSimulatorRun) {
  SKIP_WITHOUT_PORT_ACCESS();
  const PathCase& c = GetParam();
  const std::string input = TemporaryPath("input.hex");
  WriteWholeFile(input, IntelHexText(Pattern(16), 0));
  struct Result {
    PathRun run;
    Image chip;
    std::string output;
  };
  const auto runOn = [&](bool real) {
    ChipFile chip(c.chip);
    const std::string out = TemporaryPath("out.hex");
    std::vector<std::string> args;
    for (const std::string& a : real || c.simArgs.empty() ? c.args : c.simArgs)
      args.push_back(a == "FILE" ? input : a == "OUT" ? out : a);
    const std::vector<std::string> sim = {"--sim-chip", chip.Path()};
    PathRun run = real ? RunRealPath("", {sim, "", false, std::nullopt}, args)
                       : RunSimPath("", sim, args);
    Result result{std::move(run), chip.Memory(), ReadWholeFile(out)};
    std::filesystem::remove(out);
    return result;
  };
  const Result real = runOn(true);
  const Result sim = runOn(false);
  std::filesystem::remove(input);
  EXPECT_EQ(real.run.status, 0) << real.run.err;
  EXPECT_EQ(sim.run.status, 0) << sim.run.err;
  ASSERT_FALSE(sim.run.trace.empty());
  EXPECT_EQ(real.run.trace, sim.run.trace);
  EXPECT_EQ(ProgramAccesses(real.run.deviceTrace), RegisterLines(sim.run.trace));
  EXPECT_EQ(real.chip, sim.chip);
  EXPECT_EQ(real.output, sim.output);
  // The result line is the same but for the port's name and the time taken.
  EXPECT_EQ(real.run.out.substr(0, real.run.out.find(", ")),
            sim.run.out.substr(0, sim.run.out.find(", ")));
}

INSTANTIATE_TEST_SUITE_P(
    Batch, BatchRealPath,
    ::testing::Values(PathCase{"Identify", {"identify"}, BlankImage()},
                      PathCase{"IdentifyOnTheDeviceFile", {"identify", "--port", "/dev/parport0"},
                               BlankImage(), {"identify", "--port", "LPT1"}},
                      PathCase{"Program", {"program", "FILE", "--range", "0-F"}, BlankImage()},
                      PathCase{"Verify", {"verify", "FILE", "--range", "0-F"}, ProgrammedPattern()},
                      PathCase{"Read", {"read", "OUT", "--range", "0-F"}, ProgrammedPattern()},
                      PathCase{"LockProtect", {"lock", "protect"}, BlankImage()}));

// A port shared with an idle driver is refused: it is never driven but alone. Status 5, the
// reason said, the adapter never touched.
TEST(BatchRealPathClaim, APortThatCannotBeClaimedEndsWithStatusFive) {
  SKIP_WITHOUT_PORT_ACCESS();
  for (const char* fault : {"shared:1"}) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"blank"}, std::vector<std::string>{"blank", "--port", "LPT1"},
          std::vector<std::string>{"blank", "--port", "/dev/parport0"}}) {
      ChipFile chip(BlankImage());
      const PathRun run = RunRealPath("", {{"--sim-chip", chip.Path()}, fault, false, std::nullopt},
                                      args);
      EXPECT_EQ(run.status, 5) << fault << " " << args.back() << ": " << run.err;
      EXPECT_NE(run.err.find("/dev/parport0 is held by another"), std::string::npos) << run.err;
      EXPECT_EQ(run.out.rfind("blank: failed at identify", 0), 0u) << run.out;
      // Beyond the driver's own claim write of the library's look at the port, nothing.
      EXPECT_EQ(ProgramAccesses(RegisterLines(run.deviceTrace)), std::vector<std::string>{});
    }
  }
}

// A device file this user may not open, named on the command line: status 5 and how to get
// access, once; by injection and as a user who really lacks access (where one can be had).
TEST(BatchRealPathClaim, ADeviceFileRefusedToThisUserSaysHowToGetAccess) {
  const std::string permission =
      "z8prog: parport0 (/dev/parport0): no permission to read and write /dev/parport0; to get "
      "access, join its group lp: sudo adduser $USER lp, then log in again\n";
  std::vector<RealPathSetup> setups = {{{}, "eacces:1", false, std::nullopt}};
  std::string why;
  if (!HasPortAccess()) {
    setups.push_back({{}, "", false, std::nullopt});
  } else if (const std::optional<RunAs> nobody = UserWithoutPortAccess(why)) {
    setups.push_back({{}, "", false, nobody});
  }
  for (const RealPathSetup& setup : setups) {
    for (const char* port : {"/dev/parport0", "LPT1"}) {
      const PathRun run = RunRealPath("", setup, {"identify", "--port", port});
      EXPECT_EQ(run.status, 5) << port << ": " << run.err;
      EXPECT_NE(run.err.find(permission), std::string::npos) << port << ": " << run.err;
      EXPECT_EQ(run.err.find(permission), run.err.rfind(permission)) << "said twice: " << run.err;
      EXPECT_EQ(RegisterLines(run.deviceTrace), std::vector<std::string>{});
    }
  }
}

// The port goes away in the middle of programming: status 5, the message once, and the
// result, the JSON object and the journal line all name the step and the address.
TEST(BatchRealPathClaim, APortThatVanishesMidCommandEndsWithStatusFive) {
  SKIP_WITHOUT_PORT_ACCESS();
  const std::string input = TemporaryPath("input.hex");
  WriteWholeFile(input, IntelHexText(Pattern(2048), 0));
  const std::string journal = TemporaryPath("journal");
  const std::string lost = "z8prog: parport0 (/dev/parport0): the port stopped answering";
  for (const bool json : {false, true}) {
    ChipFile chip(BlankImage());
    std::vector<std::string> args = {"program", input, "--journal", journal};
    if (json) args.push_back("--json");
    const PathRun run = RunRealPath("", {{"--sim-chip", chip.Path()}, "vanish:1:20000", false,
                                         std::nullopt}, args);
    const std::string logged = ReadWholeFile(journal);
    std::filesystem::remove(journal);
    EXPECT_EQ(run.status, 5) << run.err;
    EXPECT_NE(run.err.find(lost), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(lost), run.err.rfind(lost)) << "said twice: " << run.err;
    ASSERT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
    const Json entry = Json::parse(logged);
    EXPECT_EQ(entry["step"], "programming");
    ASSERT_TRUE(entry.contains("address")) << logged;
    const std::string where = entry["address"];
    if (json) {
      const Json result = Json::parse(run.out);
      EXPECT_EQ(result["result"], "failed");
      EXPECT_EQ(result["step"], "programming");
      EXPECT_EQ(result["address"], where);
    } else {
      EXPECT_EQ(run.out.rfind("program: failed at programming, address " + where +
                                  ", port LPT1 stopped answering, ", 0), 0u) << run.out;
    }
  }
  std::filesystem::remove(input);
}

// A card whose port is not at a legacy address (a PCIe card at D010h): the same accesses,
// at its own registers.
TEST(BatchRealPath, ACardAtANonLegacyBaseWorks) {
  SKIP_WITHOUT_PORT_ACCESS();
  const auto atCard = [](std::vector<std::string> lines) {
    const std::pair<const char*, const char*> registers[] = {
        {" 0378 ", "D010"}, {" 0379 ", "D011"}, {" 037A ", "D012"}};
    for (std::string& line : lines)
      for (const auto& [legacy, card] : registers)
        if (const size_t at = line.find(legacy); at != std::string::npos) line.replace(at + 1, 4, card);
    return lines;
  };
  const std::string out = TemporaryPath("card.bin");
  ChipFile realChip(ProgrammedPattern()), simChip(ProgrammedPattern());
  const PathRun real = RunRealPath(
      "", {{"--sim-chip", realChip.Path(), "--sim-bases", "D010"}}, {"read", out, "--range", "0-F"});
  const std::string read = ReadWholeFile(out);
  const PathRun sim = RunSimPath("", {"--sim-chip", simChip.Path()}, {"read", out, "--range", "0-F"});
  EXPECT_EQ(real.status, 0) << real.err;
  ASSERT_EQ(sim.status, 0) << sim.err;
  EXPECT_EQ(real.trace, atCard(sim.trace));
  EXPECT_EQ(read, ReadWholeFile(out));
  std::filesystem::remove(out);
}

// A port removed just before an option pulse: the pulse's writes do nothing and no status is
// read after it, so only asking the port between steps shows that it is gone. Status 5, not
// a lock that seems to have worked.
TEST(BatchRealPathClaim, APortRemovedBeforeALockIsNoLock) {
  SKIP_WITHOUT_PORT_ACCESS();
  ChipFile chip(BlankImage());
  const PathRun run = RunRealPath("", {{"--sim-chip", chip.Path()}, "vanish:1:700"},
                                  {"lock", "protect"});
  EXPECT_EQ(run.status, 5) << run.err;
  EXPECT_EQ(run.out.rfind("lock protect: failed at protect, port LPT1 stopped answering", 0), 0u)
      << run.out;
  EXPECT_NE(run.err.find("the port stopped answering (No such device)"), std::string::npos)
      << run.err;
  EXPECT_EQ(chip.Options().find("protect=1"), std::string::npos);
}

// With two ports, --port opens and claims only the one it names: the other stays free for
// another process.
TEST(BatchRealPathClaim, OnlyTheNamedPortIsClaimed) {
  SKIP_WITHOUT_PORT_ACCESS();
  ChipFile chip(BlankImage());
  const PathRun run = RunRealPath(
      "", {{"--sim-chip", chip.Path(), "--sim-ports", "2", "--sim-adapter", "2"}, "shared:1", false,
           std::nullopt},
      {"identify", "--port", "LPT2"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(WithoutTimingNotes(run.err), "");
  EXPECT_EQ(run.out.rfind("identify: ok, LPT2", 0), 0u) << run.out;
}

}  // namespace
}  // namespace device_test
