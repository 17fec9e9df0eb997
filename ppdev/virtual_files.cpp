#include "ppdev/virtual_files.h"

#include <sys/sysmacros.h>

#include <cstring>
#include <ctime>
#include <string_view>

#include "ppdev/emulated_machine.h"
#include "ppdev/ppdev_device.h"

namespace {

constexpr std::string_view ProcTree = "/proc/sys/dev/parport";
constexpr unsigned PpdevMajor = 99;

// The number in `text` when it is all decimal digits (one at least), else -1.
int PortNumber(std::string_view text) {
  // Three digits at most keep the value to 999, so the sum below cannot overflow. Plain
  // /dev/parport leaves an empty text and gives -1 as well.
  if (text.empty() || text.size() > 3) return -1;
  int number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    number = number * 10 + (c - '0');
  }
  return number;
}

VirtualPath Directory(std::vector<std::string> entries) {
  VirtualPath path;
  path.kind = VirtualKind::Directory;
  path.entries = std::move(entries);
  return path;
}

VirtualPath File(std::string content) {
  VirtualPath path;
  path.kind = VirtualKind::File;
  path.content = std::move(content);
  return path;
}

VirtualPath Missing() {
  VirtualPath path;
  path.kind = VirtualKind::Missing;
  return path;
}

// /proc/sys/dev/parport/parportN/..., `rest` after "parportN".
VirtualPath PortTree(int port, std::string_view rest) {
  if (rest.empty())
    return Directory({"autoprobe", "base-addr", "devices", "dma", "irq", "modes", "spintime"});
  // The base and the high base (ECR), as procfs shows them: "888\t1912"; a USB adapter's
  // port (uss720) is registered with base 0 and no high base.
  const unsigned base = Machine().bases[port];
  if (rest == "/base-addr")
    return File(Machine().usb[static_cast<size_t>(port)]
                    ? std::string("0\t0\n")
                    : std::to_string(base) + "\t" + std::to_string(base + 0x400) + "\n");
  if (rest == "/irq" || rest == "/dma") return File("-1\n");
  if (rest == "/modes") return File("PCSPP,TRISTATE\n");  // SAFEININT is not listed there
  if (rest == "/spintime") return File("500\n");
  if (rest == "/autoprobe") return File("");
  if (rest == "/devices") return Directory({"active"});
  if (rest == "/devices/active") return File(ActiveDevice(port) + "\n");
  return Missing();
}

}  // namespace

VirtualPath LookUp(const char* text) {
  if (text == nullptr) return {};
  std::string_view path = text;
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);

  // The two prefixes are matched differently: /dev/parportX is taken here and later reported
  // missing, while /proc/sys/dev/parportX lacks the slash the tree needs and goes to the real
  // system.
  const bool device = path.starts_with("/dev/parport");
  const bool proc = path == ProcTree || path.starts_with(std::string(ProcTree) + "/");
  const bool hidden = path == "/dev/port" || path.starts_with("/dev/lp") || path == "/proc/parport" ||
                      path.starts_with("/proc/parport/");
  if (!device && !proc && !hidden) return {};
  // Answered before Machine() is consulted, since these names are absent whatever ports there are.
  if (hidden) return Missing();

  const int ports = Machine().portCount;
  if (proc && ports == 0) return Missing();  // no parport driver, no tree
  if (device) {
    const int number = PortNumber(path.substr(std::strlen("/dev/parport")));
    if (number < 0 || number >= ports) return Missing();  // /dev/parports/N included
    VirtualPath node;
    node.kind = VirtualKind::Device;
    node.port = number;
    return node;
  }
  std::string_view rest = path.substr(ProcTree.size());
  if (rest.empty()) {
    std::vector<std::string> entries = {"default"};
    for (int i = 0; i < ports; ++i) entries.push_back("parport" + std::to_string(i));
    return Directory(entries);
  }
  if (rest == "/default") return Directory({"spintime", "timeslice"});
  if (rest == "/default/spintime") return File("500\n");
  if (rest == "/default/timeslice") return File("200\n");
  if (rest.starts_with("/parport")) {
    rest.remove_prefix(std::strlen("/parport"));
    const size_t slash = rest.find('/');
    // Without a slash, find gives npos and substr takes the whole remainder. For /parport0/modes,
    // rest is now 0/modes, slash is 1, the number is 0 and PortTree gets /modes.
    const int number = PortNumber(rest.substr(0, slash));
    if (number >= 0 && number < ports)
      return PortTree(number, slash == std::string_view::npos ? std::string_view{} : rest.substr(slash));
  }
  return Missing();
}

// st_size stays 0 from the memset even for a file with content, as proc files report it, so a
// reader must read until the end. Missing and NotOurs would take the default case and look like
// regular files, so the kind must be checked before the call.
void FillStat(const VirtualPath& path, struct stat& info) {
  std::memset(&info, 0, sizeof info);
  info.st_dev = makedev(0, 5);
  info.st_blksize = 4096;
  info.st_atim.tv_sec = info.st_mtim.tv_sec = info.st_ctim.tv_sec = std::time(nullptr);
  switch (path.kind) {
    case VirtualKind::Device:
      info.st_mode = S_IFCHR | 0660;
      info.st_gid = LpGroup();
      info.st_rdev = makedev(PpdevMajor, static_cast<unsigned>(path.port));
      info.st_nlink = 1;
      info.st_ino = 1000 + static_cast<ino_t>(path.port);
      break;
    case VirtualKind::Directory:
      info.st_mode = S_IFDIR | 0555;
      info.st_nlink = 2;
      break;
    default:
      info.st_mode = S_IFREG | 0444;
      info.st_nlink = 1;
      break;
  }
}
