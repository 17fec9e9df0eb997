// One-line English descriptions of the DOS error codes the file routines report.
#pragma once
#include <cstdint>

void IoErrorMessage(uint16_t code);  // a code not in the table writes nothing
