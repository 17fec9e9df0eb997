// The real terminal through ncursesw: video memory drawn with code page 437 glyphs, keys
// decoded to DOS key codes. The terminal is restored when the backend is destroyed.
#pragma once
#include <memory>
#include <string>

#include "platform/backend.h"

// Null with `error` set when standard input/output is not a terminal or the terminal is
// smaller than 80 x 25.
std::unique_ptr<Backend> OpenTerminalBackend(std::string& error);
