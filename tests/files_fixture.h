// A fresh temporary folder that is the current folder while it lives, removed afterwards;
// tests name their files relative to it, as a user types them.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/headless_run.h"

namespace files_test {

class TempFolder {
 public:
  TempFolder() {
    static std::atomic<int> serial{0};
    folder_ = TemporaryPath("files-" + std::to_string(serial++));
    std::filesystem::create_directory(folder_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
  }
  ~TempFolder() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

 private:
  std::filesystem::path folder_;
  std::filesystem::path previous_;
};

inline void Put(const std::string& path, std::string_view content) {
  WriteWholeFile(path, content);
}
inline std::string Get(const std::string& path) { return ReadWholeFile(path); }
inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }
// The names in a folder, sorted, to see that nothing was left behind.
inline std::string Listing(const std::string& path = ".") {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const std::string& name : names) joined += name + " ";
  return joined;
}

class TempFolderTest : public ::testing::Test {
 protected:
  TempFolder folder_;
};

}  // namespace files_test
