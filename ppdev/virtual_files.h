// The files by which a program finds the emulated ports: the device nodes /dev/parport0..N-1
// and the kernel's parport tree under /proc/sys/dev/parport, as a machine with parport_pc
// and ppdev loaded (and neither lp nor raw port access) shows them.
#pragma once
#include <sys/stat.h>

#include <string>
#include <vector>

enum class VirtualKind { NotOurs, Missing, Device, Directory, File };

struct VirtualPath {
  VirtualKind kind = VirtualKind::NotOurs;
  int port = -1;                        // Device: 0 to 2
  std::vector<std::string> entries;     // Directory: its names
  std::string content;                  // File
};

// What `path` is on the emulated machine; NotOurs passes to the real system.
VirtualPath LookUp(const char* path);

// The status of a virtual path, as stat fills it in.
void FillStat(const VirtualPath& path, struct stat& info);
