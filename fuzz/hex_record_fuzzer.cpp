// libFuzzer target: text files read line by line into ParseHexRecord.
#include "fuzz/record_fuzzer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  return record_fuzz::FuzzRecords(data, size, ParseHexRecord, CheckHexRecord);
}
