// State shared by the Load dialog and the file readers during one load.
#pragma once
#include <cstdint>

struct LoadState {
  bool LoadAbort = false;   // a reader stopped (bad record, buffer end or a read error)
  int32_t LoadOffset = 0;   // added to every record address of the text file being read
};
inline LoadState loading;
