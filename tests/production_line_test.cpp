// A production line through the real path: three adapters on one emulated machine
// (Z8PPDEV_STATE), a line of batch runs on each port at once, all sharing one serial file and
// one journal, the operator changing the chip between two runs on a port. Every chip must be
// right with its own number, every number given once and journalled once, and the lines must
// run at the same time: judged from the order of the machine's accesses in its shared device
// trace, not from any duration.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "ppdev/socket_change.h"
#include "tests/batch_fixture.h"
#include "tests/real_path_run.h"

namespace batch_test {
namespace {

using Json = nlohmann::json;

constexpr int Ports = 3;
constexpr int ChipsEach = 3;
constexpr uint64_t FirstNumber = 500;
constexpr size_t SerialAddress = 0x20;  // two bytes, big-endian, after the file's 0000-001F
const char* const DataRegisters[Ports] = {"0378", "0278", "03BC"};

struct Chip {
  int port = 0;  // 0 to 2
  PathRun run;
  Image taken;   // the chip as it came out of the socket
};

// The port (0 to 2) whose data register a device trace line writes, -1 for any other line.
int DataWritePort(const std::string& line) {
  for (int port = 0; port < Ports; ++port)
    if (line.rfind(std::string("out ") + DataRegisters[port] + " ", 0) == 0) return port;
  return -1;
}

TEST(ProductionLine, ThreeAdaptersOnOneMachineProgramAtOnceWithNumbersGivenOnce) {
  SKIP_WITHOUT_PORT_ACCESS();
  TempFile state("line-machine", {}, false);
  TempFile trace("line-trace", {}, false);
  TempFile serial("line-serial", std::to_string(FirstNumber) + "\n");
  TempFile journal("line-journal", {}, false);
  const Image bytes = Pattern(0x20);
  TempFile input("line-image.hex", HexFile(bytes));
  RealPathSetup setup({"--sim-ports", "3", "--sim-adapter", "1,2,3"});
  setup.state = state.Path();
  setup.deviceTrace = trace.Path();

  auto start = [&](int port) {
    return StartRealPath("", setup,
                         {"program", input.Path(), "--port", "LPT" + std::to_string(port + 1),
                          "--range", "0-3F", "--serial", "20:2:" + serial.Path(), "--journal",
                          journal.Path(), "--quiet"});
  };
  std::map<pid_t, std::pair<int, std::shared_ptr<StartedRun>>> running;
  std::array<int, Ports> started{};
  for (int port = 0; port < Ports; ++port) {
    const auto run = start(port);
    running[RunPid(*run)] = {port, run};
    ++started[static_cast<size_t>(port)];
  }
  // As each run ends: its chip out, a blank one in, the port's next run.
  std::vector<Chip> chips;
  while (!running.empty()) {
    siginfo_t info{};
    ASSERT_EQ(waitid(P_ALL, 0, &info, WEXITED | WNOWAIT), 0);
    const auto found = running.find(info.si_pid);
    if (found == running.end()) {  // a child an earlier test left behind
      waitpid(info.si_pid, nullptr, 0);
      continue;
    }
    const auto [port, run] = found->second;
    running.erase(found);
    Chip chip{port, WaitForRun(run), {}};
    ASSERT_TRUE(ChangeChip(state.Path(), port, chip.taken)) << "port " << port + 1;
    chips.push_back(std::move(chip));
    if (started[static_cast<size_t>(port)] < ChipsEach) {
      const auto next = start(port);
      running[RunPid(*next)] = {port, next};
      ++started[static_cast<size_t>(port)];
    }
  }

  // Every chip right, with the number its result names.
  std::set<uint64_t> numbers;
  for (const Chip& chip : chips) {
    SCOPED_TRACE("LPT" + std::to_string(chip.port + 1) + ": " + chip.run.out + chip.run.err);
    ASSERT_EQ(chip.run.status, 0);
    ASSERT_EQ(chip.taken.size(), 2048u);
    const uint64_t number = uint64_t{chip.taken[SerialAddress]} << 8 | chip.taken[SerialAddress + 1];
    EXPECT_TRUE(numbers.insert(number).second) << "number " << number << " given twice";
    EXPECT_NE(chip.run.out.find(", serial " + std::to_string(number) + ", "), std::string::npos);
    Image wanted(2048, 0xFF);
    std::copy(bytes.begin(), bytes.end(), wanted.begin());
    wanted[SerialAddress] = static_cast<uint8_t>(number >> 8);
    wanted[SerialAddress + 1] = static_cast<uint8_t>(number);
    EXPECT_EQ(chip.taken, wanted);
  }
  // The numbers run on from the first, each in one journal line of its port's.
  EXPECT_EQ(numbers.size(), static_cast<size_t>(Ports * ChipsEach));
  EXPECT_EQ(*numbers.begin(), FirstNumber);
  EXPECT_EQ(*numbers.rbegin(), FirstNumber + Ports * ChipsEach - 1);
  EXPECT_EQ(serial.Content(), std::to_string(FirstNumber + Ports * ChipsEach) + "\n");
  std::map<uint64_t, std::string> journalled;  // number: port
  for (const std::string& line : SplitLines(journal.Content())) {
    const Json entry = Json::parse(line);
    EXPECT_EQ(entry["result"], "ok") << line;
    const uint64_t number = entry["serial"].get<uint64_t>();
    EXPECT_TRUE(journalled.emplace(number, entry["port"].get<std::string>()).second)
        << "number " << number << " journalled twice";
  }
  EXPECT_EQ(journalled.size(), numbers.size());
  for (const Chip& chip : chips) {
    const uint64_t number = uint64_t{chip.taken[SerialAddress]} << 8 | chip.taken[SerialAddress + 1];
    EXPECT_EQ(journalled[number], "LPT" + std::to_string(chip.port + 1)) << number;
  }

  // At the same time: in the machine's own order of accesses, the ports' latch writes
  // alternate within the runs. Lines run one after another would give each run's writes in
  // one stretch, so at most one change of port between two runs.
  int changes = 0;
  int last = -1;
  for (const std::string& line : SplitLines(trace.Content())) {
    const int port = DataWritePort(line);
    if (port < 0) continue;
    changes += last >= 0 && port != last;
    last = port;
  }
  EXPECT_GT(changes, Ports * ChipsEach) << "the lines ran one after another";
}

}  // namespace
}  // namespace batch_test
