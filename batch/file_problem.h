// A DOS error code of a file batch mode reads or writes, in words, for its messages.
#pragma once
#include <cstdint>
#include <string>

// "folder not found", "access denied", "disk full or write error", ...; an unusual code is
// given as "DOS error N".
std::string FileProblemText(uint8_t code);
