// Production lines at once: batch processes sharing one serial file and one journal, some
// chips failing, some processes stopped by SIGTERM or killed by SIGKILL at random moments.
// Whatever the moments, the records must hold: every journal line valid JSON, every number
// given once (to a good chip, or void with a failed one), every number given in a journal
// line but for those a killed process may have taken, every good chip with status 0, its
// number and its journal line. And the lines run at the same time: the serial file is
// locked only for the moment a number is taken, so at some moment at least two processes
// hold numbers whose journal lines are still to come. The suite runs a small sample;
// scripts/stress-batch runs it with many processes, many times (Z8_STRESS_PROCESSES,
// Z8_STRESS_SEED).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <thread>
#include <atomic>
#include <fstream>
#include <sstream>

#include "tests/batch_fixture.h"

namespace batch_test {
namespace {

using device_test::BlankImage;
using Json = nlohmann::json;

int EnvironmentNumber(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::atoi(text) : fallback;
}

enum class Ending { Runs, Terminated, Killed };

struct Line {
  std::unique_ptr<ChipFile> chip;
  bool weak = false;
  Ending ending = Ending::Runs;
  std::chrono::microseconds stopAfter{0};
  std::unique_ptr<Background> process;
  ProcessRun run;
};

constexpr uint64_t FirstNumber = 1000;
constexpr size_t SerialAddress = 0x18;  // two bytes, big-endian

uint64_t NumberOnChip(const ChipFile& chip) {
  const Image memory = chip.Memory();
  return uint64_t{memory[SerialAddress]} << 8 | memory[SerialAddress + 1];
}

// The numbers taken from the serial file and not yet in a journal line, as the files stand:
// the serial file is read first, so the journal read after can only hold more lines.
int64_t NumbersOutstanding(const std::string& serialPath, const std::string& journalPath) {
  std::ifstream serialFile(serialPath);
  int64_t next = 0;
  if (!(serialFile >> next)) return 0;  // between the rename and the read: try again
  std::ifstream journalFile(journalPath);
  std::stringstream text;
  text << journalFile.rdbuf();
  int64_t journalled = 0;
  std::string line;
  while (std::getline(text, line))
    if (!text.eof() && line.find("\"serial") != std::string::npos) ++journalled;
  return next - static_cast<int64_t>(FirstNumber) - journalled;
}

TEST(BatchStress, ProductionLinesSharingOneSerialFileAndJournalKeepEveryRecord) {
  const int processes = EnvironmentNumber("Z8_STRESS_PROCESSES", 8);
  const unsigned seed =
      static_cast<unsigned>(EnvironmentNumber("Z8_STRESS_SEED", static_cast<int>(std::random_device{}())));
  SCOPED_TRACE("Z8_STRESS_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  TempFile serial("serial", std::to_string(FirstNumber) + "\n");
  TempFile journal("journal", {}, false);
  TempFile input("image.hex", HexFile(Pattern(16)));  // 0010-001F left to the number

  std::vector<Line> lines(static_cast<size_t>(processes));
  for (Line& line : lines) {
    line.chip = std::make_unique<ChipFile>();
    line.weak = random() % 5 == 0;
    const unsigned ending = random() % 10;
    line.ending = ending < 6 ? Ending::Runs : ending < 8 ? Ending::Terminated : Ending::Killed;
    // Over the time the lines take together, so that stops land in every step: they run at
    // once, so about one chip's time and their start-up, which grows with their number.
    line.stopAfter = std::chrono::microseconds(
        random() % (200000u + 20000u * static_cast<unsigned>(processes)));
  }
  const auto began = std::chrono::steady_clock::now();
  for (Line& line : lines) {
    std::vector<std::string> args =
        Args({"program", input.Path(), "--range", "0-1F", "--serial",
              "18:2:" + serial.Path(), "--journal", journal.Path(), "--real-time"},
             *line.chip);
    if (line.weak) args.insert(args.end(), {"--sim-weak", "5:0"});
    line.process = std::make_unique<Background>(args);
  }
  // Watches the files until every process has ended: the most numbers outstanding at once.
  std::atomic<bool> ended{false};
  int64_t mostOutstanding = 0;
  std::thread watcher([&] {
    while (!ended) {
      mostOutstanding = std::max(mostOutstanding, NumbersOutstanding(serial.Path(), journal.Path()));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the pace of looking
    }
  });
  std::vector<Line*> stops;
  for (Line& line : lines)
    if (line.ending != Ending::Runs) stops.push_back(&line);
  std::sort(stops.begin(), stops.end(),
            [](const Line* a, const Line* b) { return a->stopAfter < b->stopAfter; });
  for (Line* line : stops) {
    std::this_thread::sleep_until(began + line->stopAfter);
    kill(line->process->Pid(), line->ending == Ending::Killed ? SIGKILL : SIGTERM);
  }
  for (Line& line : lines) line.run = line.process->Wait();
  ended = true;
  watcher.join();

  // Every journal line is whole, valid JSON.
  const std::string text = journal.Content();
  ASSERT_TRUE(text.empty() || text.back() == '\n');
  std::vector<Json> entries;
  for (const std::string& entry : SplitLines(text)) {
    ASSERT_NO_THROW(entries.push_back(Json::parse(entry))) << entry;
  }
  std::set<uint64_t> used;
  std::map<uint64_t, const Json*> okBySerial;
  int goodWithNumber = 0;
  for (const Json& entry : entries) {
    const char* field = entry.contains("serial") ? "serial" : "serial_offered";
    if (!entry.contains(field)) continue;
    const uint64_t number = entry[field].get<uint64_t>();
    EXPECT_TRUE(used.insert(number).second) << "number " << number << " given twice";
    EXPECT_EQ(entry["result"] == "ok", std::string(field) == "serial") << entry.dump();
    if (entry["result"] == "ok") okBySerial[number] = &entry;
    goodWithNumber += entry["result"] == "ok";
  }

  int killed = 0, unkilled = 0;
  std::map<std::string, int> endings;  // for the summary: how the lines ended
  for (const Line& line : lines) {
    const std::vector<std::string> out = SplitLines(line.run.out);
    if (line.ending == Ending::Killed && line.run.status == 128 + SIGKILL) {
      ++killed;
      continue;
    }
    ++unkilled;
    if (line.ending == Ending::Terminated && line.run.status == 128 + SIGTERM && out.empty()) {
      // Stopped before the program had taken over its signals: nothing reached the chip.
      const Image memory = line.chip->Memory();  // no file: the chip was never written back
      EXPECT_TRUE(memory.empty() || memory == BlankImage()) << line.run.err;
      --unkilled;
      continue;
    }
    ASSERT_EQ(out.size(), 1u) << line.run.out << line.run.err;
    const bool ok = out[0].rfind("program: ok, ", 0) == 0;
    ++endings[ok ? (out[0].find("came once the chip was done") != std::string::npos ? "ok, then a stop"
                                                                                  : "ok")
                 : out[0].find(": stopped by ") != std::string::npos ? "stopped"
                                                                      : "failed"];
    EXPECT_EQ(ok, line.run.status == 0) << out[0] << " status " << line.run.status;
    if (line.weak) {
      EXPECT_FALSE(ok) << out[0];
    }
    if (!ok) continue;
    // A good chip: its number on the chip, in the result and in a journal line of its own.
    const uint64_t number = NumberOnChip(*line.chip);
    EXPECT_NE(out[0].find(", serial " + std::to_string(number) + ", "), std::string::npos) << out[0];
    EXPECT_TRUE(okBySerial.contains(number)) << "no journal line for number " << number;
  }
  std::cout << "lines: " << processes << ", killed " << killed;
  for (const auto& [ending, count] : endings) std::cout << ", " << ending << " " << count;
  std::cout << ", most numbers outstanding at once " << mostOutstanding << '\n';
  // Every process that was not killed journalled its chip; a killed one may have too.
  EXPECT_GE(static_cast<int>(entries.size()), unkilled);
  EXPECT_LE(static_cast<int>(entries.size()), unkilled + killed);

  // The numbers given run on from the first; one that a killed process took but could not
  // journal is the only gap there may be.
  const uint64_t next = std::stoull(serial.Content());
  for (const uint64_t number : used) EXPECT_LT(number, next);
  EXPECT_GE(next, FirstNumber);
  const uint64_t lost = next - FirstNumber - used.size();
  EXPECT_LE(lost, static_cast<uint64_t>(killed));
  // Two good chips of processes started together were programmed at the same time: beyond
  // the numbers lost for good, two at least were out at one moment.
  if (goodWithNumber >= 2) {
    EXPECT_GE(mostOutstanding - static_cast<int64_t>(lost), 2) << "the lines ran one after another";
  }
  const std::filesystem::path counter(serial.Path());
  const std::string temporaries = "." + counter.filename().string() + ".z8tmp-";
  for (const auto& file : std::filesystem::directory_iterator(counter.parent_path()))
    if (file.path().filename().string().rfind(temporaries, 0) == 0) std::filesystem::remove(file);
}

}  // namespace
}  // namespace batch_test
