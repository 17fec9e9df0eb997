// The Intel HEX reader, and the text-file loading procedure it shares with the S-record
// reader. Record addresses plus the load's LoadOffset index DataBuffer; only data records
// (type 00) store bytes.
#pragma once
#include <cstdint>

#include "buffer/load_state.h"
#include "screen/text.h"

using RecordParser = void (*)(const Text& line, const LoadTarget& target);

// Reads the named text file into DataBuffer with `parse` for each non-empty line, showing
// " Loading..." at the cursor. result: 0 when the file was opened, otherwise the DOS code
// of the open (and nothing else happens). A bad record, the buffer end or a read error
// stops the load with LoadAbort set.
void LoadTextFile(const LoadTarget& target, const Text& name, int32_t offset, uint8_t& result,
                  RecordParser parse);

void LoadIntelHexFile(const LoadTarget& target, const Text& name, int32_t offset, uint8_t& result);
// One non-empty line: ':', count, 16-bit address, type, data. Checksums are not checked.
void ParseHexRecord(const Text& line, const LoadTarget& target);

// The messages of a stopped load, written at the cursor with the bell; they set LoadAbort.
void InvalidFileType(LoadState& loading);
void ExceedBufferError(LoadState& loading);
