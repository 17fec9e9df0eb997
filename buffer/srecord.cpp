#include "buffer/srecord.h"

#include "buffer/data_buffer.h"
#include "buffer/intel_hex.h"
#include "buffer/load_state.h"
#include "buffer/record_fields.h"

void LoadSRecordFile(const LoadTarget& target, const Text& name, int32_t offset, uint8_t& result) {
  LoadTextFile(target, name, offset, result, ParseSRecord);
}

void ParseSRecord(const Text& line, const LoadTarget& target) {
  const LoadState& loading = target.loading;
  if (line.empty() || line[0] != 'S') {
    InvalidFileType(target.loading);
    return;
  }
  const char type = line.size() > 1 ? line[1] : '\0';
  RecordFields fields(line, 2);
  const uint8_t count = fields.Byte();
  // Index of the first data byte; types 2 and 3 are not wrapped, so they are kept wide.
  int64_t index = 0;
  int overhead = 0;  // address and checksum bytes counted in `count`
  switch (type) {
    case '1':
      index = (fields.Word() + static_cast<uint32_t>(loading.LoadOffset)) & 0x1FFFF;
      overhead = 3;
      break;
    case '2':
      index = int64_t{fields.Long(6)} + loading.LoadOffset;
      overhead = 4;
      break;
    case '3':
      index = int64_t{fields.Long(8)} + loading.LoadOffset;
      overhead = 5;
      break;
    default:
      return;  // header, count and termination records carry no data
  }
  const int n = count > overhead ? count - overhead : 0;
  for (int i = 0; i < n; ++i) {
    const uint8_t value = fields.Byte();
    if (index < 0 || index >= DataBufferSize) {
      ExceedBufferError(target.loading);
      return;
    }
    target.buffer.DataBuffer[static_cast<std::size_t>(index)] = value;
    ++index;
  }
}
