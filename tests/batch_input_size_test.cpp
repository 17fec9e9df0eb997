// The input's size bound counts the whole file, not one read of it: a file past 16 MiB is
// refused as too long before its content is looked at; one of exactly 16 MiB is read, and
// judged by its content.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/batch_fixture.h"

namespace batch_test {
namespace {

TEST(BatchInputSize, AFilePast16MiBIsRefusedAsTooLong) {
  constexpr off_t Limit = off_t{16} << 20;
  const struct {
    off_t size;
    std::string reason;
  } cases[] = {
      {Limit + 1, "is longer than 16 MiB, not a file for the chip"},
      {Limit, "data outside the device"},
  };
  for (const auto& c : cases) {
    TempFile input("large.bin");
    ASSERT_EQ(truncate(input.Path().c_str(), c.size), 0);  // sparse: zeros, nothing written
    ChipFile chip;
    const ProcessRun run = RunBinary(Args({"program", input.Path(), "--format", "bin"}, chip));
    EXPECT_EQ(run.status, 4) << c.size;
    EXPECT_NE(run.err.find(input.Path() + ": " + c.reason), std::string::npos)
        << c.size << ": " << run.err;
    EXPECT_EQ(run.out.rfind("program: failed at load, ", 0), 0u) << run.out;
  }
}

}  // namespace
}  // namespace batch_test
