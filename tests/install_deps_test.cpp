// scripts/install-deps: a first build (scripts/run-sim) installs only what building and
// running the program needs; the tests' and the package's tools come with their own scripts.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

namespace {

// The packages that scripts/install-deps chooses for `options`.
std::set<std::string> Chosen(const std::string& options) {
  const std::string command = std::string("'") + Z8_SOURCE_DIR + "/scripts/install-deps' " + options + " --list";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    for (size_t got = 0; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
    pclose(pipe);
  }
  std::set<std::string> packages;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) packages.insert(line);
  return packages;
}

}  // namespace

TEST(InstallDeps, TheProgramsBuildNeedsNoTestOrPackageTools) {
  const std::set<std::string> build = Chosen(""), tests = Chosen("--tests"),
                              package = Chosen("--package");
  for (const char* needed : {"cmake", "g++", "libncurses-dev", "libieee1284-3-dev"})
    EXPECT_TRUE(build.contains(needed)) << needed;
  for (const char* tool : {"libgtest-dev", "tmux", "clang", "mandoc", "nlohmann-json3-dev",
                           "ncurses-term", "lintian", "dpkg-dev"})
    EXPECT_FALSE(build.contains(tool)) << tool;
  for (const char* tool : {"libgtest-dev", "tmux", "mandoc", "nlohmann-json3-dev", "ncurses-term"})
    EXPECT_TRUE(tests.contains(tool)) << tool;
  EXPECT_TRUE(package.contains("lintian"));
  // Each wider choice keeps the build's packages.
  for (const std::string& name : build) {
    EXPECT_TRUE(tests.contains(name)) << name;
    EXPECT_TRUE(package.contains(name)) << name;
  }
}
