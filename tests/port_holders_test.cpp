// Naming the processes that hold a port's device file open, so that a refused claim can say
// who has the port.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/ports/real_ports.h"
#include "tests/headless_run.h"

namespace {

TEST(PortHolders, NamesAnotherProcessThatHoldsTheFileButNotThisOne) {
  const std::string path = TemporaryPath("port");
  WriteWholeFile(path, "");
  const int mine = open(path.c_str(), O_RDONLY);
  ASSERT_GE(mine, 0);
  EXPECT_EQ(PortHolders(path), "") << "this process itself is never named";

  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    // Only the parent keeps the write end, so its close ends the read below.
    close(release[1]);
    const int held = open(path.c_str(), O_RDONLY);
    char byte = held >= 0 ? 'y' : 'n';
    if (write(ready[1], &byte, 1) != 1) _exit(1);
    while (read(release[0], &byte, 1) < 0 && errno == EINTR) {
    }
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');
  const std::string named = PortHolders(path);
  close(release[1]);  // the holder's read ends, and it exits
  int status = 0;
  waitpid(holder, &status, 0);
  EXPECT_EQ(named.find("process " + std::to_string(holder) + " ("), 0u) << named;

  for (int fd : {ready[0], ready[1], release[0], mine}) close(fd);
  EXPECT_EQ(PortHolders(path), "");
  std::filesystem::remove(path);
}

}  // namespace
