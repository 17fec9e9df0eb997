// State shared by the Load dialog and the file readers during one load.
#pragma once
#include <cstdint>
#include <string>

struct LoadState {
  bool LoadAbort = false;   // a reader stopped (bad record, buffer end or a read error)
  int32_t LoadOffset = 0;   // added to every record address of the text file being read
  std::string LastFile;     // the last file opened for loading, as named (the journal's input)
};
inline LoadState loading;
