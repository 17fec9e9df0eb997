// State shared by the Load dialog and the file readers during one load.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "buffer/data_buffer.h"

struct LoadState {
  bool LoadAbort = false;   // a reader stopped (bad record, buffer end or a read error)
  int32_t LoadOffset = 0;   // added to every record address of the text file being read
  std::string LastFile;     // the last file opened for loading, as named (the journal's input)
  std::vector<uint8_t> LastFileBytes;  // every byte of the file last read by a loader, so
                                       // that the journal hashes what was loaded
  bool operator==(const LoadState&) const = default;
};
// Held in the program's state (app/program_state.h), which Program::Reset resets whole;
// the readers, the Load dialog, the journal and batch mode are handed it.

// What a reader works on: the image it stores into and the state of the load; the binary
// reader also takes the load method (1 the odd bytes of the file, 2 the even, 3 all).
struct LoadTarget {
  BufferState& buffer;
  LoadState& loading;
  uint16_t loadMethod = 3;
};
