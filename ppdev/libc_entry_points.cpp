// The C library calls the preload library stands in for. Each looks at the path or
// descriptor: what belongs to the emulated ports is answered here, everything else goes on
// to the real function unchanged.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <string>
#include <mutex>
#include <set>

#include "ppdev/emulated_machine.h"
#include "ppdev/ppdev_device.h"
#include "ppdev/virtual_files.h"

namespace {

// Interposes on C library calls so that a program sees emulated parallel ports as device nodes,
// /proc files and sysfs links. Path calls ask LookUp what a path is and descriptor calls ask
// IsDevice; a helper result of -2 means the path is not emulated, and the call goes on to the next
// definition of the same symbol, found through RTLD_NEXT. An emulated device is a real descriptor
// on /dev/null whose number OpenDevice records, so later calls on that number must be caught
// before the kernel sees them. Emulated directories are heap objects passed off as DIR pointers
// and recognised by address in virtualDirs.
template <typename F>
F Real(const char* name, const char* version = nullptr) {
  void* found = version != nullptr ? dlvsym(RTLD_NEXT, name, version) : dlsym(RTLD_NEXT, name);
  return reinterpret_cast<F>(found);
}
// Declares a function-local static called real, so the symbol is looked up once, when control
// first reaches the line, and each entry point keeps its own pointer.
#define REAL(name, type) static const auto real = Real<type>(name)
#define ENTRY extern "C" __attribute__((visibility("default")))

// Takes a positive errno value. Helpers that report errors the kernel's way, as negative numbers,
// have their result negated before it comes here.
int Fail(int error) {
  errno = error;
  return -1;
}

// A directory of the emulated tree as opendir hands it out.
struct VirtualDir {
  // entries and types run in parallel: types[i] is the d_type of entries[i], so the two must grow
  // together.
  std::vector<std::string> entries;
  std::vector<unsigned char> types;
  // Index of the entry the next readdir or readdir64 returns; both calls advance this one
  // position.
  size_t next = 0;
  // The records readdir and readdir64 return pointers to. They belong to the stream, so a result
  // lasts until the next call of the same kind or closedir.
  dirent entry{};
  dirent64 entry64{};
};
// Addresses opendir has handed out and closedir has not yet taken back. A DIR pointer is compared
// with these and never dereferenced to find out whose it is.
std::set<void*> virtualDirs;
std::mutex virtualDirsLock;  // any thread may list the /proc tree

// The lock covers the set alone, not the position inside a VirtualDir; threads sharing one stream
// must take turns themselves.
bool IsVirtualDir(DIR* dir) {
  const std::lock_guard<std::mutex> lock(virtualDirsLock);
  return virtualDirs.count(dir) != 0;
}

// O_TMPFILE includes the O_DIRECTORY bit, so the whole mask is compared; testing for any common
// bit would take a plain O_DIRECTORY open for one that passes a mode.
bool HasMode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

// A read-only descriptor holding `content` (a file of the /proc tree).
int ContentDescriptor(const std::string& content, int flags) {
  // The content is copied into an anonymous memory file, so the caller gets a snapshot from the
  // moment of opening, and later reads and seeks are ordinary kernel work. The offset is wound
  // back at the end because the write leaves it behind the last byte.
  const int fd = memfd_create("z8ppdev", (flags & O_CLOEXEC) ? MFD_CLOEXEC : 0);
  if (fd < 0) return -1;
  // Empty content skips the write, and a short write counts as failure, so a caller never receives
  // a truncated file.
  if (!content.empty() && ::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
    ::close(fd);
    // errno is set after the close, which could otherwise overwrite it.
    return Fail(EIO);
  }
  ::lseek(fd, 0, SEEK_SET);
  return fd;
}

// The open of an emulated path: a descriptor, -1 with errno, or -2 when not ours.
int OpenVirtual(const char* path, int flags) {
  // The -2 keeps "not emulated" apart from -1, which is a final answer with errno set; callers
  // must test for -2 before going on to the real call.
  const VirtualPath found = LookUp(path);
  switch (found.kind) {
    case VirtualKind::NotOurs: return -2;
    case VirtualKind::Missing: return Fail(ENOENT);
    case VirtualKind::Directory:
      if ((flags & O_ACCMODE) != O_RDONLY) return Fail(EISDIR);
      return Fail(EACCES);  // nothing here reads directories through open
    case VirtualKind::File:
      // O_WRONLY and O_RDWR are both refused here, for root too.
      if ((flags & O_ACCMODE) != O_RDONLY) return Fail(EACCES);
      return ContentDescriptor(found.content, flags);
    case VirtualKind::Device: {
      // Permission is checked before presence, so a user without rights gets EACCES even when the
      // port has vanished.
      if (const int refused = OpenPermission(found.port); refused != 0) return Fail(-refused);
      if (PortVanished(found.port)) return Fail(ENODEV);
      REAL("open", int (*)(const char*, int, ...));
      // Opening /dev/null makes the kernel reserve a genuine descriptor number that nothing else
      // can be given while it is open. Only the access mode, O_CLOEXEC and O_NONBLOCK are kept;
      // with O_CREAT masked out no mode argument is needed.
      const int fd = real("/dev/null", (flags & (O_ACCMODE | O_CLOEXEC | O_NONBLOCK)));
      // OpenDevice returns false when every slot in the machine's table of open files is taken;
      // the descriptor is then given back and the caller sees ENFILE.
      if (fd >= 0 && !OpenDevice(fd, found.port)) {
        // This inner real hides the outer one, so the next line calls the C library's close and
        // not its open.
        REAL("close", int (*)(int));
        real(fd);
        return Fail(ENFILE);
      }
      return fd;
    }
  }
  return -2;
}

// Serves both stat and lstat, and leaves info untouched unless it returns 0.
int StatVirtual(const char* path, struct stat* info) {
  const VirtualPath found = LookUp(path);
  if (found.kind == VirtualKind::NotOurs) return -2;
  if (found.kind == VirtualKind::Missing) return Fail(ENOENT);
  FillStat(found, *info);
  return 0;
}

// F_OK is 0, so a plain existence test passes both mask checks and succeeds even on a device the
// user may not open.
int AccessVirtual(const char* path, int mode) {
  const VirtualPath found = LookUp(path);
  switch (found.kind) {
    case VirtualKind::NotOurs: return -2;
    case VirtualKind::Missing: return Fail(ENOENT);
    case VirtualKind::Device:
      if (mode & X_OK) return Fail(EACCES);
      // Reading and writing share one answer, since OpenPermission grants both or neither.
      if (mode & (R_OK | W_OK)) {
        if (const int refused = OpenPermission(found.port); refused != 0) return Fail(-refused);
      }
      return 0;
    default:
      if ((mode & W_OK) && geteuid() != 0) return Fail(EACCES);
      return 0;
  }
}

}  // namespace


// Opening.
namespace {
// Passing mode on is harmless when the flags call for none: ModeArgument has made it 0 and open
// ignores it.
int OpenWith(const char* path, int flags, mode_t mode, int (*real)(const char*, int, ...)) {
  if (const int fd = OpenVirtual(path, flags); fd != -2) return fd;
  return real(path, flags, mode);
}
int OpenAtWith(int dir, const char* path, int flags, mode_t mode,
               int (*real)(int, const char*, int, ...)) {
  // Only absolute paths are compared with the emulated tree. A relative one depends on dir and
  // goes straight to the real call.
  if (path != nullptr && path[0] == '/') {
    if (const int fd = OpenVirtual(path, flags); fd != -2) return fd;
  }
  return real(dir, path, flags, mode);
}
// The argument is fetched only when the flags promise it, because va_arg on an argument the caller
// did not pass is undefined.
mode_t ModeArgument(int flags, va_list list) { return HasMode(flags) ? va_arg(list, mode_t) : 0; }
}  // namespace

// Stringising name makes each entry forward to its own namesake, so open64 goes on to open64 and
// not to open.
#define OPEN_ENTRY(name)                                               \
  ENTRY int name(const char* path, int flags, ...) {                   \
    va_list list;                                                      \
    va_start(list, flags);                                             \
    const mode_t mode = ModeArgument(flags, list);                     \
    va_end(list);                                                      \
    REAL(#name, int (*)(const char*, int, ...));                       \
    return OpenWith(path, flags, mode, real);                          \
  }
OPEN_ENTRY(open)
OPEN_ENTRY(open64)
#define OPENAT_ENTRY(name)                                             \
  ENTRY int name(int dir, const char* path, int flags, ...) {          \
    va_list list;                                                      \
    va_start(list, flags);                                             \
    const mode_t mode = ModeArgument(flags, list);                     \
    va_end(list);                                                      \
    REAL(#name, int (*)(int, const char*, int, ...));                  \
    return OpenAtWith(dir, path, flags, mode, real);                   \
  }
OPENAT_ENTRY(openat)
OPENAT_ENTRY(openat64)

ENTRY int __open_2(const char* path, int flags) {
  // Programs built with _FORTIFY_SOURCE call the _2 forms when open is given no mode, which is why
  // there is no mode to pass on. Without these entries such programs would bypass the emulation.
  REAL("__open_2", int (*)(const char*, int));
  if (const int fd = OpenVirtual(path, flags); fd != -2) return fd;
  return real(path, flags);
}
ENTRY int __open64_2(const char* path, int flags) {
  REAL("__open64_2", int (*)(const char*, int));
  if (const int fd = OpenVirtual(path, flags); fd != -2) return fd;
  return real(path, flags);
}
ENTRY int __openat_2(int dir, const char* path, int flags) {
  REAL("__openat_2", int (*)(int, const char*, int));
  if (path != nullptr && path[0] == '/')
    if (const int fd = OpenVirtual(path, flags); fd != -2) return fd;
  return real(dir, path, flags);
}
ENTRY int __openat64_2(int dir, const char* path, int flags) {
  REAL("__openat64_2", int (*)(int, const char*, int));
  if (path != nullptr && path[0] == '/')
    if (const int fd = OpenVirtual(path, flags); fd != -2) return fd;
  return real(dir, path, flags);
}

namespace {
// fopen's modes as open flags, for the emulated paths only.
int FlagsOfMode(const char* mode) {
  // For example, "r+" gives O_RDWR, "w" gives O_WRONLY with O_CREAT, and "re" gives O_RDONLY with
  // O_CLOEXEC. Truncation and appending are left out because OpenVirtual does not look at them.
  const bool plus = std::strchr(mode, '+') != nullptr;
  const int access = plus ? O_RDWR : (mode[0] == 'r' ? O_RDONLY : O_WRONLY);
  return access | (mode[0] == 'r' ? 0 : O_CREAT) | (std::strchr(mode, 'e') ? O_CLOEXEC : 0);
}
FILE* OpenStream(const char* path, const char* mode, FILE* (*real)(const char*, const char*)) {
  if (path != nullptr && mode != nullptr) {
    // The result has three cases: -1 ends the call with errno already set, 0 or more is wrapped in
    // a stream, and -2 falls through to the real fopen.
    const int fd = OpenVirtual(path, FlagsOfMode(mode));
    if (fd == -1) return nullptr;
    if (fd >= 0) {
      FILE* stream = fdopen(fd, mode);
      if (stream == nullptr) {
        // Closing may change errno, so the reason fdopen failed is kept across it. The close is
        // this library's own, which also gives up a device's slot.
        const int error = errno;
        close(fd);
        errno = error;
      }
      return stream;
    }
  }
  return real(path, mode);
}
}  // namespace

ENTRY FILE* fopen(const char* path, const char* mode) {
  REAL("fopen", FILE* (*)(const char*, const char*));
  return OpenStream(path, mode, real);
}
ENTRY FILE* fopen64(const char* path, const char* mode) {
  REAL("fopen64", FILE* (*)(const char*, const char*));
  return OpenStream(path, mode, real);
}

// The descriptor calls.
ENTRY int close(int fd) {
  REAL("close", int (*)(int));
  // The slot must go before the number is closed. Once the kernel has freed the number, another
  // thread may be given it for a new open, and this call would then erase that descriptor's
  // record.
  CloseDevice(fd);
  return real(fd);
}

ENTRY int ioctl(int fd, unsigned long request, ...) noexcept {
  va_list list;
  va_start(list, request);
  // Requests such as PPCLAIM carry no argument; DeviceIoctl does not use the value for them.
  void* argument = va_arg(list, void*);
  va_end(list);
  if (IsDevice(fd)) {
    const int result = DeviceIoctl(fd, request, argument);
    // DeviceIoctl returns negative errno values like a kernel driver; they become -1 and errno
    // here.
    return result < 0 ? Fail(-result) : result;
  }
  REAL("ioctl", int (*)(int, unsigned long, ...));
  return real(fd, request, argument);
}

// Transfers in an IEEE 1284 mode are not emulated; pin-level access is all there is. As
// the kernel, a transfer before the claim is refused as invalid.
ENTRY ssize_t read(int fd, void* buffer, size_t size) {
  // Passed on, the read would reach the /dev/null underneath and look like end of file.
  if (IsDevice(fd)) return Fail(DeviceClaimed(fd) ? EIO : EINVAL);
  REAL("read", ssize_t (*)(int, void*, size_t));
  return real(fd, buffer, size);
}
ENTRY ssize_t write(int fd, const void* buffer, size_t size) {
  // Passed on, /dev/null would swallow the bytes and report success.
  if (IsDevice(fd)) return Fail(DeviceClaimed(fd) ? EIO : EINVAL);
  REAL("write", ssize_t (*)(int, const void*, size_t));
  return real(fd, buffer, size);
}
ENTRY off_t lseek(int fd, off_t offset, int whence) noexcept {
  // /dev/null accepts seeks, so the refusal has to be made here.
  if (IsDevice(fd)) return Fail(ESPIPE);
  REAL("lseek", off_t (*)(int, off_t, int));
  return real(fd, offset, whence);
}
ENTRY off64_t lseek64(int fd, off64_t offset, int whence) noexcept {
  if (IsDevice(fd)) return Fail(ESPIPE);
  REAL("lseek64", off64_t (*)(int, off64_t, int));
  return real(fd, offset, whence);
}

// Status of paths and descriptors. struct stat and struct stat64 are one layout here.
static_assert(sizeof(struct stat) == sizeof(struct stat64));

namespace {
// Builds the node LookUp would describe for the port, so that fstat agrees with stat on the path
// instead of describing /dev/null. The caller must have checked IsDevice, as DevicePort relies on
// a valid slot.
int FstatDevice(int fd, struct stat* info) {
  VirtualPath node;
  node.kind = VirtualKind::Device;
  node.port = DevicePort(fd);
  FillStat(node, *info);
  return 0;
}
}  // namespace

// The cast to struct stat is sound only while both types share a layout, which the assertion above
// guards by size.
#define STAT_ENTRY(name, type, real_name)                              \
  ENTRY int name(const char* path, type* info) noexcept {              \
    if (const int r = StatVirtual(path, reinterpret_cast<struct stat*>(info)); r != -2) return r; \
    REAL(real_name, int (*)(const char*, type*));                      \
    return real(path, info);                                           \
  }
// Older glibc programs reach these calls through the __xstat family below, which takes a version
// number first. Those entries repeat the lookup with the symbol version GLIBC_2.2.5 when the plain
// one finds nothing.
STAT_ENTRY(stat, struct stat, "stat")
STAT_ENTRY(stat64, struct stat64, "stat64")
STAT_ENTRY(lstat, struct stat, "lstat")
STAT_ENTRY(lstat64, struct stat64, "lstat64")

#define XSTAT_ENTRY(name, type)                                        \
  ENTRY int name(int version, const char* path, type* info) noexcept { \
    if (const int r = StatVirtual(path, reinterpret_cast<struct stat*>(info)); r != -2) return r; \
    REAL(#name, int (*)(int, const char*, type*));                     \
    static const auto old = real != nullptr ? real : Real<int (*)(int, const char*, type*)>(#name, "GLIBC_2.2.5"); \
    return old(version, path, info);                                   \
  }
XSTAT_ENTRY(__xstat, struct stat)
XSTAT_ENTRY(__xstat64, struct stat64)
XSTAT_ENTRY(__lxstat, struct stat)
XSTAT_ENTRY(__lxstat64, struct stat64)

#define FSTAT_ENTRY(name, type)                                        \
  ENTRY int name(int fd, type* info) noexcept {                        \
    if (IsDevice(fd)) return FstatDevice(fd, reinterpret_cast<struct stat*>(info)); \
    REAL(#name, int (*)(int, type*));                                  \
    return real(fd, info);                                             \
  }
FSTAT_ENTRY(fstat, struct stat)
FSTAT_ENTRY(fstat64, struct stat64)

#define FXSTAT_ENTRY(name, type)                                       \
  ENTRY int name(int version, int fd, type* info) noexcept {           \
    if (IsDevice(fd)) return FstatDevice(fd, reinterpret_cast<struct stat*>(info)); \
    REAL(#name, int (*)(int, int, type*));                             \
    static const auto old = real != nullptr ? real : Real<int (*)(int, int, type*)>(#name, "GLIBC_2.2.5"); \
    return old(version, fd, info);                                     \
  }
FXSTAT_ENTRY(__fxstat, struct stat)
FXSTAT_ENTRY(__fxstat64, struct stat64)

#define FSTATAT_ENTRY(name, type)                                      \
  ENTRY int name(int dir, const char* path, type* info, int flags) noexcept { \
    if (path[0] == '/')                             \
      if (const int r = StatVirtual(path, reinterpret_cast<struct stat*>(info)); r != -2) return r; \
    REAL(#name, int (*)(int, const char*, type*, int));                \
    return real(dir, path, info, flags);                               \
  }
FSTATAT_ENTRY(fstatat, struct stat)
FSTATAT_ENTRY(fstatat64, struct stat64)

#define FXSTATAT_ENTRY(name, type)                                     \
  ENTRY int name(int version, int dir, const char* path, type* info, int flags) noexcept { \
    if (path != nullptr && path[0] == '/')                             \
      if (const int r = StatVirtual(path, reinterpret_cast<struct stat*>(info)); r != -2) return r; \
    REAL(#name, int (*)(int, int, const char*, type*, int));           \
    static const auto old = real != nullptr ? real : Real<int (*)(int, int, const char*, type*, int)>(#name, "GLIBC_2.2.5"); \
    return old(version, dir, path, info, flags);                       \
  }
FXSTATAT_ENTRY(__fxstatat, struct stat)
FXSTATAT_ENTRY(__fxstatat64, struct stat64)

ENTRY int statx(int dir, const char* path, int flags, unsigned mask, struct statx* info) noexcept {
  if (path[0] == '/') {
    // The emulated tree is described in struct stat terms only, so the answer is collected here
    // and then translated field by field.
    struct stat plain {};
    if (const int r = StatVirtual(path, &plain); r != -2) {
      if (r != 0) return r;
      // Fields not set below then read 0 instead of whatever the caller's buffer held.
      std::memset(info, 0, sizeof *info);
      info->stx_mask = STATX_BASIC_STATS;
      info->stx_blksize = static_cast<uint32_t>(plain.st_blksize);
      info->stx_nlink = static_cast<uint32_t>(plain.st_nlink);
      info->stx_uid = plain.st_uid;
      info->stx_gid = plain.st_gid;
      info->stx_mode = static_cast<uint16_t>(plain.st_mode);
      info->stx_ino = plain.st_ino;
      // statx reports the device number as two fields, so st_rdev is split.
      info->stx_rdev_major = major(plain.st_rdev);
      info->stx_rdev_minor = minor(plain.st_rdev);
      // One time serves for modification, change and access; the nanoseconds stay 0 from the
      // clearing.
      info->stx_mtime.tv_sec = info->stx_ctime.tv_sec = info->stx_atime.tv_sec = plain.st_mtim.tv_sec;
      return 0;
    }
  }
  REAL("statx", int (*)(int, const char*, int, unsigned, struct statx*));
  return real(dir, path, flags, mask, info);
}

// May this user open the path: the ports' nodes answer by their owner, group and mode.
ENTRY int access(const char* path, int mode) noexcept {
  if (const int r = AccessVirtual(path, mode); r != -2) return r;
  REAL("access", int (*)(const char*, int));
  return real(path, mode);
}
ENTRY int euidaccess(const char* path, int mode) noexcept {
  if (const int r = AccessVirtual(path, mode); r != -2) return r;
  REAL("euidaccess", int (*)(const char*, int));
  return real(path, mode);
}
ENTRY int eaccess(const char* path, int mode) noexcept {
  if (const int r = AccessVirtual(path, mode); r != -2) return r;
  REAL("eaccess", int (*)(const char*, int));
  return real(path, mode);
}
ENTRY int faccessat(int dir, const char* path, int mode, int flags) noexcept {
  // For an emulated path flags plays no part in the answer.
  if (path[0] == '/')
    if (const int r = AccessVirtual(path, mode); r != -2) return r;
  REAL("faccessat", int (*)(int, const char*, int, int));
  return real(dir, path, mode, flags);
}

// Directories of the /proc tree.
ENTRY DIR* opendir(const char* path) {
  const VirtualPath found = LookUp(path);
  if (found.kind == VirtualKind::Missing) {
    errno = ENOENT;
    return nullptr;
  }
  if (found.kind == VirtualKind::Device || found.kind == VirtualKind::File) {
    errno = ENOTDIR;
    return nullptr;
  }
  if (found.kind == VirtualKind::Directory) {
    auto* dir = new VirtualDir;
    dir->entries = {".", ".."};
    dir->types = {DT_DIR, DT_DIR};
    for (const std::string& name : found.entries) {
      // The parent's listing holds bare names, so each is looked up again by its full path to
      // learn whether it is a directory.
      const VirtualPath entry = LookUp((std::string(path) + "/" + name).c_str());
      dir->entries.push_back(name);
      dir->types.push_back(entry.kind == VirtualKind::Directory ? DT_DIR : DT_REG);
    }
    // The lock is taken only once the object is complete, so the lookups above run without it. The
    // address must be in the set before the caller gets it, or readdir would hand it to the C
    // library as a real stream.
    const std::lock_guard<std::mutex> lock(virtualDirsLock);
    virtualDirs.insert(dir);
    return reinterpret_cast<DIR*>(dir);
  }
  REAL("opendir", DIR* (*)(const char*));
  return real(path);
}

namespace {
template <typename Entry>
Entry* NextEntry(VirtualDir& dir, Entry& entry) {
  // The end of the list returns null and leaves errno alone, which is how callers tell the end
  // from an error.
  if (dir.next >= dir.entries.size()) return nullptr;
  const std::string& name = dir.entries[dir.next];
  std::memset(&entry, 0, sizeof entry);
  entry.d_type = dir.types[dir.next++];
  // next has already moved on, so the first entry gets 2001 and the third 2003. The number is
  // never 0, which some readers take for a deleted entry.
  entry.d_ino = 2000 + dir.next;
  // A name too long for d_name is cut and still terminated.
  std::snprintf(entry.d_name, sizeof entry.d_name, "%s", name.c_str());
  entry.d_reclen = sizeof entry;
  return &entry;
}
}  // namespace

ENTRY dirent* readdir(DIR* dir) {
  if (IsVirtualDir(dir)) {
    auto& ours = *reinterpret_cast<VirtualDir*>(dir);
    return NextEntry(ours, ours.entry);
  }
  REAL("readdir", dirent* (*)(DIR*));
  return real(dir);
}
ENTRY dirent64* readdir64(DIR* dir) {
  if (IsVirtualDir(dir)) {
    auto& ours = *reinterpret_cast<VirtualDir*>(dir);
    return NextEntry(ours, ours.entry64);
  }
  REAL("readdir64", dirent64* (*)(DIR*));
  return real(dir);
}
ENTRY int closedir(DIR* dir) {
  bool ours = false;
  {
    const std::lock_guard<std::mutex> lock(virtualDirsLock);
    // Test and removal are one locked step, so only one caller can win the object. It leaves the
    // set before being freed; otherwise a real stream allocated at the same address could be
    // mistaken for an emulated one.
    ours = virtualDirs.erase(dir) != 0;
  }
  if (ours) {
    delete reinterpret_cast<VirtualDir*>(dir);
    return 0;
  }
  REAL("closedir", int (*)(DIR*));
  return real(dir);
}

// /proc/PID/fd/N of a descriptor on an emulated device links to its device file, so that
// whoever looks for the processes that hold a port finds them. In sysfs, as the kernel has
// them: the port's own device (/sys/bus/parport/devices/parportN) sits at the top of the
// device tree, registered without a parent; ppdev's class device of the port
// (/sys/class/ppdev/parportN) sits under the port's hardware, a PnP device of the board or
// a USB interface.
namespace {
ssize_t CopyLink(const std::string& link, char* buffer, size_t size) {
  const size_t length = std::min(link.size(), size);
  std::memcpy(buffer, link.data(), length);
  return static_cast<ssize_t>(length);
}

ssize_t PortDeviceLink(const char* path, char* buffer, size_t size) {
  int port = 0, used = 0;
  const bool bus = std::sscanf(path, "/sys/bus/parport/devices/parport%d%n", &port, &used) == 1;
  if (!bus && std::sscanf(path, "/sys/class/ppdev/parport%d%n", &port, &used) != 1) return -2;
  if (path[used] != '\0' || port < 0 || port >= Machine().portCount) return -2;
  const std::string name = "parport" + std::to_string(port);
  if (bus) return CopyLink("../../../devices/" + name, buffer, size);
  const std::string hardware = Machine().usb[static_cast<size_t>(port)]
                                   ? "pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0"
                                   : "pnp0/00:0" + std::to_string(port + 5);
  return CopyLink("../../devices/" + hardware + "/ppdev/" + name, buffer, size);
}

// The link's text, or -2 when the path is no such descriptor (or port device, below).
ssize_t DeviceLink(const char* path, char* buffer, size_t size) {
  if (path != nullptr && std::strncmp(path, "/sys/", 5) == 0) return PortDeviceLink(path, buffer, size);
  if (path == nullptr || std::strncmp(path, "/proc/", 6) != 0) return -2;
  int pid = 0, fd = 0, used = 0;
  if (std::sscanf(path, "/proc/%d/fd/%d%n", &pid, &fd, &used) != 2 || path[used] != '\0')
    return -2;
  const int port = DescriptorPort(pid, fd);
  if (port < 0) return -2;
  return CopyLink("/dev/parport" + std::to_string(port), buffer, size);
}
}  // namespace

ENTRY ssize_t readlink(const char* path, char* buffer, size_t size) noexcept {
  if (const ssize_t length = DeviceLink(path, buffer, size); length != -2) return length;
  REAL("readlink", ssize_t (*)(const char*, char*, size_t));
  return real(path, buffer, size);
}
ENTRY ssize_t readlinkat(int dir, const char* path, char* buffer, size_t size) noexcept {
  // dir can be ignored because DeviceLink matches absolute paths only.
  if (const ssize_t length = DeviceLink(path, buffer, size); length != -2) return length;
  REAL("readlinkat", ssize_t (*)(int, const char*, char*, size_t));
  return real(dir, path, buffer, size);
}

// Raw port I/O is not emulated: the emulated machine refuses it, so nothing reaches I/O
// addresses through it.
ENTRY int ioperm(unsigned long, unsigned long, int) noexcept { return Fail(EPERM); }
// Nothing is passed on, so root is refused as well.
ENTRY int iopl(int) noexcept { return Fail(EPERM); }
