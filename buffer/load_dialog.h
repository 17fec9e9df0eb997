#pragma once
#include "buffer/data_buffer.h"
#include "buffer/load_state.h"
#include "state/settings.h"

// Files go into `buffer` by the reader of settings.FileType (a binary file by its
// LoadMethod); `loading` keeps the last file loaded.
void LoadDialog(BufferState& buffer, LoadState& loading, const Settings& settings);
