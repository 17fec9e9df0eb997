// Pieces the DOS-style file routines share among their own files; the program never
// includes this.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

// The DOS code for the system error number `error`, from the one mapping table. Numbers the
// table does not hold give `fallback` (100 on the reading side, 101 on the writing side).
uint8_t DosCodeForErrno(int error, uint8_t fallback);

// A DOS name found on disk. `code` is 0 when every folder on the way exists; then `path`
// is the name as the system spells it (the last component as given when it does not exist).
struct FoundName {
  uint8_t code = 0;
  std::string path;
  bool exists = false;  // the last component exists; `info` is its stat (links followed)
  struct stat info {};
};

// Finds `name` whatever the case of its components; `\` and `/` both separate folders.
// A missing or non-folder component on the way gives 3; a name ending in a separator
// names a folder.
FoundName FindDosName(std::string_view name);
