// z8prog --check-ports on the simulated PC and through the emulated ppdev device: one line a
// port, the adapter tried where the port opened, the same port accesses through both paths,
// and exit 0 only when the adapter answered.
#include <gtest/gtest.h>

#include <ostream>

#include "tests/real_path_run.h"

namespace {

const std::string Answered = "open and claim: ok; adapter: answered 47E08A25";
const std::string NoAnswer =
    "open and claim: ok; adapter: no answer (read FFFFFFFF, expected 47E08A25)";

// The port lines: the output without its last line, which says whether this user may have
// real-time scheduling (its wording depends on the user; real_time_right_test checks it).
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  EXPECT_TRUE(!lines.empty() && lines.back().starts_with("real-time scheduling: ")) << text;
  if (!lines.empty()) lines.pop_back();
  return lines;
}

struct CheckCase {
  const char* name;
  std::vector<std::string> sim;
  std::vector<std::string> results;  // after "LPTn NAME [FILE] base BASE: "
  int status;
  friend void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }
};

class CheckPortsBothPaths : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckPortsBothPaths, OneLineAPortAndTheSameAccesses) {
  SKIP_WITHOUT_PORT_ACCESS();
  const CheckCase& c = GetParam();
  const PathRun sim = RunSimPath("", c.sim, {"--check-ports"});
  const PathRun real = RunRealPath("", {c.sim, "", false, std::nullopt}, {"--check-ports"});
  EXPECT_EQ(sim.status, c.status) << sim.err;
  EXPECT_EQ(real.status, c.status) << real.err;
  EXPECT_EQ(real.err, "");

  const char* bases[] = {"0378", "0278", "03BC"};
  std::vector<std::string> simLines, realLines;
  for (size_t i = 0; i < c.results.size(); ++i) {
    const std::string lpt = "LPT" + std::to_string(i + 1);
    simLines.push_back(lpt + " simulated base " + bases[i] + ": " + c.results[i]);
    realLines.push_back(lpt + " parport" + std::to_string(i) + " /dev/parport" +
                        std::to_string(i) + " base " + bases[i] + ": " + c.results[i]);
  }
  EXPECT_EQ(Lines(sim.out), simLines);
  EXPECT_EQ(Lines(real.out), realLines);
  ASSERT_FALSE(sim.trace.empty());
  EXPECT_EQ(real.trace, sim.trace);
  // The device saw the program's accesses, and besides them only the driver's claim writes
  // and the resting writes.
  EXPECT_EQ(ProgramAccesses(real.deviceTrace), RegisterLines(sim.trace));
}

INSTANTIATE_TEST_SUITE_P(
    CheckPorts, CheckPortsBothPaths,
    ::testing::Values(CheckCase{"AdapterOnLpt1", {}, {Answered}, 0},
                      CheckCase{"AdapterOnLpt2OfThree", {"--sim-ports", "3", "--sim-adapter", "2"},
                                {NoAnswer, Answered, NoAnswer}, 0},
                      CheckCase{"NoAdapter", {"--sim-ports", "2", "--sim-adapter", "0"},
                                {NoAnswer, NoAnswer}, 1}));

// A port removed during its check (the kernel's dead port answers everything, status 00h):
// its line says it stopped answering, the next port is still checked, and the status is 5.
TEST(CheckPorts, APortRemovedDuringItsCheckEndsWithStatusFive) {
  SKIP_WITHOUT_PORT_ACCESS();
  const PathRun run = RunRealPath(
      "", {{"--sim-ports", "2", "--sim-adapter", "2"}, "vanish:1:40", false, std::nullopt},
      {"--check-ports"});
  EXPECT_EQ(run.status, 5) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 2u) << run.out;
  EXPECT_EQ(lines[0].rfind("LPT1 parport0 /dev/parport0 base 0378: open and claim: ok; adapter: "
                           "stopped answering: parport0 (/dev/parport0): the port stopped "
                           "answering (No such device)", 0),
            0u)
      << lines[0];
  EXPECT_EQ(lines[1], "LPT2 parport1 /dev/parport1 base 0278: " + Answered);
}

TEST(CheckPorts, ARefusedPortSaysWhyAndTheOthersAreStillTried) {
  SKIP_WITHOUT_PORT_ACCESS();
  const PathRun run = RunRealPath(
      "", {{"--sim-ports", "2", "--sim-adapter", "2"}, "eacces:1", false, std::nullopt},
      {"--check-ports"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Lines(run.out),
            (std::vector<std::string>{
                "LPT1 parport0 /dev/parport0 base 0378: open and claim: refused (no permission "
                "to read and write /dev/parport0; to get access, join its group lp: sudo adduser "
                "$USER lp, then log in again); adapter: not tried",
                "LPT2 parport1 /dev/parport1 base 0278: " + Answered}));
}

// A user who really lacks access: the library does not know the device file then, the line
// still names it.
TEST(CheckPorts, AUserWithoutAccessSeesTheDeviceFileAndTheFix) {
  std::optional<RunAs> user;
  if (HasPortAccess()) {
    std::string why;
    user = UserWithoutPortAccess(why);
    if (!user) GTEST_SKIP() << "this user may open the ports, and " << why;
  }
  const PathRun run = RunRealPath("", {{}, "", false, user}, {"--check-ports"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(Lines(run.out),
            (std::vector<std::string>{
                "LPT1 parport0 /dev/parport0 base 0378: open and claim: refused (no permission "
                "to read and write /dev/parport0; to get access, join its group lp: sudo adduser "
                "$USER lp, then log in again); adapter: not tried"}));
}

// A line of adapters on one machine: each port's line, then which port has which adapter.
TEST(CheckPorts, SeveralAdaptersAreNamedByTheirPorts) {
  SKIP_WITHOUT_PORT_ACCESS();
  const PathRun run = RunRealPath(
      "", {{"--sim-ports", "3", "--sim-adapter", "3,1"}, "", false, std::nullopt},
      {"--check-ports"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Lines(run.out),
            (std::vector<std::string>{
                "LPT1 parport0 /dev/parport0 base 0378: " + Answered,
                "LPT2 parport1 /dev/parport1 base 0278: " + NoAnswer,
                "LPT3 parport2 /dev/parport2 base 03BC: " + Answered,
                "2 adapters: adapter 1 on LPT1 /dev/parport0, adapter 2 on LPT3 /dev/parport2; "
                "a line runs one command per adapter, each with its own --port"}));
}

TEST(CheckPorts, NoPortAtAllEndsWithStatus1) {
  const PathRun run = RunRealPath("", {{"--sim-ports", "0"}, "", false, std::nullopt},
                                  {"--check-ports"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(Lines(run.out),
            std::vector<std::string>{
                "no parallel port found: the system lists none. If this machine has one, load its "
                "drivers with: sudo modprobe parport_pc ppdev (--sim tries the program without "
                "hardware)"});
  EXPECT_EQ(run.deviceTrace, std::vector<std::string>{});
}

}  // namespace
