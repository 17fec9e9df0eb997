// A serial number is taken only from an adapter that answered: a run that finds no adapter,
// or no port, ends with its own status and leaves the serial file, the chip and the journal
// without a number.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/batch_fixture.h"

namespace batch_test {
namespace {

TEST(BatchSerial, NoAdapterOrNoPortTakesNoNumber) {
  TempFile input("image.hex", HexFile(Pattern(16)));
  const struct {
    const char* what;
    std::vector<std::string> more;
    int status;
  } cases[] = {
      {"no adapter", {"--sim-adapter", "0"}, 3},
      {"no such port", {"--port", "LPT2"}, 5},
  };
  for (const auto& c : cases) {
    ChipFile chip;
    TempFile serial("serial", "41\n");
    TempFile journal("journal", {}, false);
    std::vector<std::string> args = Args({"program", input.Path(), "--serial",
                                          "10:1:" + serial.Path(), "--journal", journal.Path()},
                                         chip);
    args.insert(args.end(), c.more.begin(), c.more.end());
    const ProcessRun run = RunBinary(args);
    EXPECT_EQ(run.status, c.status) << c.what << ": " << run.err;
    EXPECT_EQ(serial.Content(), "41\n") << c.what;
    EXPECT_EQ(run.out.find("serial"), std::string::npos) << c.what << ": " << run.out;
    const std::vector<std::string> lines = SplitLines(journal.Content());
    ASSERT_EQ(lines.size(), 1u) << c.what;
    const nlohmann::json entry = nlohmann::json::parse(lines[0]);
    EXPECT_FALSE(entry.contains("serial") || entry.contains("serial_offered")) << lines[0];
    const Image memory = chip.Memory();  // not written back where no adapter held it
    EXPECT_TRUE(memory.empty() || memory == device_test::BlankImage()) << c.what;
  }
}

}  // namespace
}  // namespace batch_test
