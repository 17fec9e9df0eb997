// The folders are layers: each may include only itself and the layers below it, so that the
// program reaches the machine only through platform/ and the simulator only through port I/O.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// What each folder may include besides itself (a folder's subfolders count as the folder).
const std::map<std::string, std::set<std::string>> AllowedIncludes = {
    {"platform", {}},
    {"helper", {"platform"}},
    {"sim", {"platform"}},
    {"ppdev", {"platform", "sim"}},
    {"state", {"platform"}},
    {"screen", {"platform", "state"}},
    {"buffer", {"platform", "state", "screen"}},
    {"adapter", {"platform", "state", "screen", "buffer"}},
    {"device", {"platform", "state", "screen", "buffer", "adapter"}},
    {"app", {"platform", "state", "screen", "buffer", "adapter", "device"}},
    {"batch", {"platform", "state", "screen", "buffer", "adapter", "device", "app"}},
    {"launch", {"platform", "state", "screen", "buffer", "adapter", "device", "app", "batch", "sim"}},
};

TEST(Layout, NoFolderIncludesOneAboveIt) {
  const fs::path root = Z8_SOURCE_DIR;
  const std::regex include(R"(^\s*#\s*include\s*"([a-z_0-9]+)/)");
  std::vector<std::string> breaches;
  for (const auto& [folder, allowed] : AllowedIncludes) {
    if (!fs::is_directory(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      std::ifstream in(entry.path());
      int number = 0;
      for (std::string line; std::getline(in, line);) {
        ++number;
        std::smatch match;
        if (!std::regex_search(line, match, include)) continue;
        const std::string target = match[1];
        if (target == folder || allowed.count(target) != 0) continue;
        breaches.push_back(fs::relative(entry.path(), root).string() + ":" +
                           std::to_string(number) + " includes " + target + "/");
      }
    }
  }
  EXPECT_TRUE(breaches.empty()) << ::testing::PrintToString(breaches);
}

}  // namespace
