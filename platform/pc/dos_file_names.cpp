// Finding a DOS name on a case-sensitive file system: each component is taken as spelt
// when it exists so, otherwise as the folder's entry that equals it ignoring case. A
// leading `~/` is the user's home folder.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc/dos_file.h"
#include "platform/pc/dos_file_internal.h"

namespace {

char LowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerCase(a[i]) != LowerCase(b[i])) return false;
  return true;
}

std::string Join(const std::string& folder, std::string_view component) {
  std::string path = folder;
  if (path.back() != '/') path += '/';
  path += component;
  return path;
}

// The entry of `folder` that equals `component` ignoring case; of several, the smallest
// name, so the choice does not depend on the order the folder lists them in.
std::optional<std::string> MatchIgnoringCase(const std::string& folder,
                                             std::string_view component) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view entryName(entry->d_name);
    if (SameIgnoringCase(entryName, component) && (!best || entryName < *best))
      best = std::string(entryName);
  }
  closedir(dir);
  return best;
}

// Splits at `/` and `\`, dropping empty components; a trailing separator adds ".", so the
// name must be a folder.
std::vector<std::string_view> Components(std::string_view name) {
  std::vector<std::string_view> parts;
  std::size_t begin = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && name[i] != '/' && name[i] != '\\') continue;
    if (i > begin) parts.push_back(name.substr(begin, i - begin));
    begin = i + 1;
  }
  if (!name.empty() && (name.back() == '/' || name.back() == '\\')) parts.push_back(".");
  return parts;
}

}  // namespace

namespace {

// `name` with a leading `~/` (or `~\`) replaced by the home folder ($HOME); others as given.
std::string ExpandHome(std::string_view name) {
  const bool home = name.size() >= 2 && name[0] == '~' && (name[1] == '/' || name[1] == '\\');
  const char* folder = home ? std::getenv("HOME") : nullptr;
  if (folder == nullptr || *folder == '\0') return std::string(name);
  return std::string(folder) + "/" + std::string(name.substr(2));
}

}  // namespace

FoundName FindDosName(std::string_view typed) {
  const std::string expanded = ExpandHome(typed);
  const std::string_view name = expanded;
  FoundName found;
  const bool absolute = !name.empty() && (name.front() == '/' || name.front() == '\\');
  std::string folder = absolute ? "/" : ".";
  const std::vector<std::string_view> parts = Components(name);
  if (parts.empty()) {
    // The root folder itself, or an empty name (nothing to find).
    found.path = folder;
    found.exists = absolute && stat(folder.c_str(), &found.info) == 0;
    found.code = absolute ? 0 : DosFileNotFound;
    return found;
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    std::string path = Join(folder, parts[i]);
    struct stat info {};
    bool exists = stat(path.c_str(), &info) == 0;
    if (!exists && errno != ENOENT) {
      // Exists but cannot be reached (no search right, a loop of links, ...).
      found.code = DosCodeForErrno(errno, last ? DosReadError : DosPathNotFound);
      if (found.code == DosFileNotFound && !last) found.code = DosPathNotFound;
      return found;
    }
    if (!exists) {
      if (const std::optional<std::string> match = MatchIgnoringCase(folder, parts[i])) {
        path = Join(folder, *match);
        exists = stat(path.c_str(), &info) == 0;
      }
    }
    if (last) {
      found.path = path;
      found.exists = exists;
      found.info = info;
      return found;
    }
    if (!exists || !S_ISDIR(info.st_mode)) {
      found.code = DosPathNotFound;
      return found;
    }
    folder = path;
  }
  return found;
}
