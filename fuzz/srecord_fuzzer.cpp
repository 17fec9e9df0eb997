// libFuzzer target: text files read line by line into ParseSRecord.
#include "buffer/srecord.h"
#include "fuzz/record_fuzzer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  return record_fuzz::FuzzRecords(data, size, ParseSRecord, CheckSRecord);
}
