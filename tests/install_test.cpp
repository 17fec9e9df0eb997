// Installing: scripts/install-deps for a first build (scripts/run-sim) installs only what
// building and running the program needs, the tests' and the package's tools coming with their
// own scripts; `cmake --install` puts the package's lintian overrides only into /usr.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

#include "tests/child_process.h"
#include "tests/headless_run.h"

namespace {

// The packages that scripts/install-deps chooses for `options`.
std::set<std::string> Chosen(const std::string& options) {
  const std::string command =
      std::string("'") + Z8_SOURCE_DIR + "/scripts/install-deps' " + options + " --list";
  const std::string out = ShellOutput(command);
  std::set<std::string> packages;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) packages.insert(line);
  return packages;
}

}  // namespace

TEST(InstallDeps, TheProgramsBuildNeedsNoTestOrPackageTools) {
  const std::set<std::string> build = Chosen(""), tests = Chosen("--tests"),
                              package = Chosen("--package"), checks = Chosen("--package-checks");
  for (const char* needed :
       {"cmake", "g++", "libncurses-dev", "libieee1284-3-dev", "nlohmann-json3-dev"})
    EXPECT_TRUE(build.contains(needed)) << needed;
  for (const char* tool :
       {"libgtest-dev", "tmux", "clang", "mandoc", "ncurses-term", "lintian", "dpkg-dev"})
    EXPECT_FALSE(build.contains(tool)) << tool;
  for (const char* tool : {"libgtest-dev", "tmux", "mandoc", "ncurses-term"})
    EXPECT_TRUE(tests.contains(tool)) << tool;
  // Building the package takes its two tools; checking it takes the rest.
  EXPECT_TRUE(package.contains("dpkg-dev"));
  EXPECT_FALSE(package.contains("lintian"));
  EXPECT_TRUE(checks.contains("lintian"));
  // Each wider choice keeps the build's packages.
  for (const std::string& name : build) {
    EXPECT_TRUE(tests.contains(name)) << name;
    EXPECT_TRUE(package.contains(name)) << name;
    EXPECT_TRUE(checks.contains(name)) << name;
  }
}

// An install for one user (--prefix ~/.local) has no lintian overrides; the system's has them
// where the package does.
TEST(Install, LintianOverridesOnlyUnderUsr) {
  namespace fs = std::filesystem;
  const std::string build = fs::path(Z8PROG_BINARY).parent_path().string();
  if (access(build.c_str(), W_OK) != 0)
    GTEST_SKIP() << "cmake --install writes its manifest into the build folder, which this user "
                    "may not write; run the suite as the build folder's owner to run this test";
  const std::string place = TemporaryPath("install");
  const auto install = [&build](const std::string& destination, const std::string& prefix) {
    const std::string command = destination + " cmake --install '" + build + "' --prefix '" +
                                prefix + "' >/dev/null";
    return std::system(command.c_str());
  };
  ASSERT_EQ(install("", place + "/home/.local"), 0);
  EXPECT_TRUE(fs::exists(place + "/home/.local/bin/z8prog"));
  EXPECT_FALSE(fs::exists(place + "/home/.local/share/lintian"));
  ASSERT_EQ(install("DESTDIR='" + place + "/root'", "/usr"), 0);
  EXPECT_TRUE(fs::exists(place + "/root/usr/share/lintian/overrides/z8prog"));
  fs::remove_all(place);
}
