#pragma once
#include "buffer/data_buffer.h"

// A range of `buffer` written to a file the user names.
void SaveDialog(const BufferState& buffer);
