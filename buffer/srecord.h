// The Motorola S-record reader: the text-file loading procedure with ParseSRecord. Types 1,
// 2 and 3 store bytes; every other type is skipped.
#pragma once
#include <cstdint>

#include "buffer/load_state.h"
#include "screen/text.h"

void LoadSRecordFile(const LoadTarget& target, const Text& name, int32_t offset, uint8_t& result);
// One non-empty line: 'S', type, count, address, data. Checksums are not checked.
void ParseSRecord(const Text& line, const LoadTarget& target);
