// The one table that turns the system's error numbers into the DOS codes the program's
// messages and dialogs know: 2, 3, 5, 150 and 152 keep their DOS meaning.
#include <cerrno>

#include <array>

#include "platform/pc/dos_file_internal.h"

namespace {

struct ErrnoCode {
  int error;
  uint8_t code;
};

constexpr std::array<ErrnoCode, 22> ErrnoCodes{{
    {ENOENT, 2},         // file not found
    {ENOTDIR, 3},        // path not found
    {ENAMETOOLONG, 3},
    {ELOOP, 3},
    {EMFILE, 4},         // too many open files
    {ENFILE, 4},
    {EACCES, 5},         // file access denied
    {EPERM, 5},
    {EISDIR, 5},
    {EEXIST, 5},
    {ETXTBSY, 5},
    {EBUSY, 5},
    {EBADF, 6},          // invalid file handle
    {EXDEV, 17},         // cannot rename across drive
    {ENOSPC, 101},       // disk write error
    {EDQUOT, 101},
    {EFBIG, 101},
    {EROFS, 150},        // disk is write protected
    {ENOMEDIUM, 152},    // drive not ready
    {ENXIO, 152},
    {ENODEV, 152},
    {EMEDIUMTYPE, 157},  // unknown media type
}};

}  // namespace

uint8_t DosCodeForErrno(int error, uint8_t fallback) {
  for (const ErrnoCode& entry : ErrnoCodes)
    if (entry.error == error) return entry.code;
  return fallback;
}
