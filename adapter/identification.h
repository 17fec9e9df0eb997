// The adapter's 8-digit identification, read one hexadecimal digit at a time.
#pragma once
#include <string>
#include <string_view>

struct Adapter;  // adapter/adapter.h

// The identification our adapter presents (the simulator presents the same).
inline constexpr std::string_view ExpectedAdapterId = "47E08A25";
bool ReadAdapterId(Adapter& adapter);
// The same, with the eight digits that were read.
bool ReadAdapterId(Adapter& adapter, std::string& read);
