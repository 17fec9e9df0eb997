// The folders are layers: each may include only itself and the layers below it, so that the
// program reaches the machine only through platform/ and the simulator only through port I/O.
// Includes are checked in the sources; what each object file links to, in the objects the
// build made (a name declared in a lower header but defined above escapes the first check).
#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What each folder may include besides itself (a folder's subfolders count as the folder, but
// for platform/'s own layers below).
const std::map<std::string, std::set<std::string>> AllowedIncludes = {
    {"platform/pins", {}},
    {"platform/system", {"platform/pins"}},
    {"platform/pc", {"platform/pins", "platform/system"}},
    {"platform", {"platform/pins", "platform/system", "platform/pc"}},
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

// platform/'s own layers, lowest first: the port's pins with the pin recorder and its VCD
// writer; the Linux services the program adds; what DOS, the BIOS and the PC gave. The rest
// of platform/ (the backends: headless/, terminal/, ports/) stands on them, and a folder that
// may include platform/ may include all of it.
const std::vector<std::string> PlatformLayers = {"platform/pins", "platform/system", "platform/pc"};

// The layer of a path relative to the source tree: one of PlatformLayers, else its top folder.
std::string LayerOf(const std::string& path) {
  for (const std::string& layer : PlatformLayers)
    if (path.rfind(layer + "/", 0) == 0) return layer;
  return path.substr(0, path.find('/'));
}

bool MayInclude(const std::string& user, const std::string& used) {
  if (user == used) return true;
  const auto allowed = AllowedIncludes.find(user);
  if (allowed == AllowedIncludes.end()) return false;
  const bool userInPlatform = user == "platform" || user.rfind("platform/", 0) == 0;
  const std::string target = !userInPlatform && used.rfind("platform/", 0) == 0 ? "platform" : used;
  return allowed->second.count(target) != 0;
}

TEST(Layout, NoFolderIncludesOneAboveIt) {
  const fs::path root = Z8_SOURCE_DIR;
  const std::regex include(R"re(^\s*#\s*include\s*"([a-z_0-9]+/[^"]*)")re");
  std::set<std::string> breaches;
  for (const auto& [folder, allowed] : AllowedIncludes) {
    if (folder.find('/') != std::string::npos || !fs::is_directory(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      const std::string file = fs::relative(entry.path(), root).string();
      std::ifstream in(entry.path());
      for (std::string line; std::getline(in, line);) {
        std::smatch match;
        if (!std::regex_search(line, match, include)) continue;
        const std::string header = match[1];
        if (!MayInclude(LayerOf(file), LayerOf(header)))
          breaches.insert(file + " includes " + header);
      }
    }
  }
  EXPECT_TRUE(breaches.empty()) << ::testing::PrintToString(breaches);
}

// An object file of the build and the project folder its source lies in.
struct ObjectFile {
  fs::path path;
  std::string source;  // relative to the source tree
  std::string folder;
};

// Every object file of the folders above, found in the build tree beside the program: CMake
// puts the object of DIR/SOURCE.cpp at DIR/CMakeFiles/TARGET.dir/SOURCE.cpp.o, with `__`
// standing for `..`. Objects whose source is gone (left over from an older tree) are passed
// over.
std::vector<ObjectFile> ProjectObjects(const fs::path& root, const fs::path& build) {
  std::vector<ObjectFile> objects;
  for (const auto& entry : fs::recursive_directory_iterator(build)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".o") continue;
    const fs::path inBuild = entry.path().lexically_relative(build);
    const std::vector<fs::path> parts(inBuild.begin(), inBuild.end());
    fs::path source = root;
    size_t at = 0;
    for (; at + 1 < parts.size(); ++at) {
      if (parts[at] == "CMakeFiles" && parts[at + 1].extension() == ".dir") break;
      source /= parts[at];
    }
    if (at + 2 >= parts.size()) continue;
    for (size_t i = at + 2; i < parts.size(); ++i) source /= parts[i] == "__" ? ".." : parts[i];
    source.replace_extension();  // SOURCE.cpp.o: the source's own name
    source = source.lexically_normal();
    if (!fs::is_regular_file(source)) continue;
    // platform/ counts as one folder here: its own layers are kept by its includes.
    const fs::path relative = source.lexically_relative(root);
    const std::string folder = relative.begin()->string();
    if (AllowedIncludes.count(folder) == 0) continue;
    objects.push_back({entry.path(), relative.string(), folder});
  }
  return objects;
}

std::string Demangled(const std::string& name) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> text(
      abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status), &std::free);
  return status == 0 && text ? std::string(text.get()) : name;
}

// What each object defines and leaves undefined, by nm's portable format: `PATH: NAME TYPE ...`.
// Defined: a global symbol (upper-case type but U, or u); weak ones count, as the linker may
// take any of their copies. What ppdev/ defines is left out: it is a preloaded library, whose
// definitions stand in for the C library's (open, ioctl, read, ...) and which nothing links.
struct Symbols {
  std::map<std::string, std::set<std::string>> definedIn;  // name -> folders
  std::map<std::string, std::set<std::string>> undefinedIn;  // source -> names
};

Symbols ReadSymbols(const std::vector<ObjectFile>& objects) {
  Symbols symbols;
  std::map<std::string, const ObjectFile*> byPath;
  std::string command = "nm -A -P";
  for (const ObjectFile& object : objects) {
    byPath[object.path.string()] = &object;
    command += " '" + object.path.string() + "'";
  }
  std::unique_ptr<FILE, int (*)(FILE*)> nm(popen(command.c_str(), "r"), &pclose);
  if (!nm) return symbols;
  std::string line;
  for (int c; (c = std::fgetc(nm.get())) != EOF;) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    const size_t colon = line.find(": ");
    const size_t space = line.find(' ', colon + 2);
    if (colon != std::string::npos && space != std::string::npos && space + 1 < line.size()) {
      const auto object = byPath.find(line.substr(0, colon));
      const std::string name = line.substr(colon + 2, space - colon - 2);
      const char type = line[space + 1];
      if (object != byPath.end()) {
        if (type == 'U')
          symbols.undefinedIn[object->second->source].insert(name);
        else if (((std::isupper(static_cast<unsigned char>(type)) != 0) || type == 'u') &&
                 object->second->folder != "ppdev")
          symbols.definedIn[name].insert(object->second->folder);
      }
    }
    line.clear();
  }
  return symbols;
}

TEST(Layout, NoObjectLinksToAFolderAboveIt) {
  const fs::path root = Z8_SOURCE_DIR;
  const std::vector<ObjectFile> objects =
      ProjectObjects(root, fs::path(Z8PROG_BINARY).parent_path());
  std::set<std::string> folders;
  for (const ObjectFile& object : objects) folders.insert(object.folder);
  // The check must have seen the layers it guards, or it passes for nothing.
  for (const char* folder : {"platform", "sim", "screen", "buffer", "adapter", "device", "app",
                             "batch", "launch"})
    ASSERT_EQ(folders.count(folder), 1u) << "no object file of " << folder << "/ found";
  const Symbols symbols = ReadSymbols(objects);
  ASSERT_FALSE(symbols.definedIn.empty()) << "nm listed no symbols";

  std::map<std::string, std::string> folderOf;
  for (const ObjectFile& object : objects) folderOf[object.source] = object.folder;
  std::set<std::string> upward;
  for (const auto& [source, names] : symbols.undefinedIn) {
    const std::string& folder = folderOf[source];
    const std::set<std::string>& allowed = AllowedIncludes.at(folder);
    for (const std::string& name : names) {
      const auto definers = symbols.definedIn.find(name);
      if (definers == symbols.definedIn.end()) continue;  // the system's or a library's
      bool below = false;
      std::string where;
      for (const std::string& definer : definers->second) {
        below = below || definer == folder || allowed.count(definer) != 0;
        where += (where.empty() ? "" : ", ") + definer + "/";
      }
      if (!below) upward.insert(source + ": " + Demangled(name) + " (in " + where + ")");
    }
  }
  std::string lines;
  for (const std::string& link : upward) lines += "  " + link + "\n";
  EXPECT_TRUE(upward.empty()) << "links to a folder above:\n" << lines;
}

}  // namespace
