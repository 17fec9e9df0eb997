// The real terminal through ncursesw: video memory drawn with code page 437 glyphs, keys
// decoded to DOS key codes. The terminal is restored when the backend is destroyed.
#pragma once
#include <memory>
#include <string>

#include "platform/pc/backend.h"

// Null with `error` set when standard input/output is not a terminal or the terminal cannot
// place the cursor. A terminal smaller than 80 x 25, at the start as later, shows a request to
// enlarge it in place of the screen and takes no key until it is large enough.
// `holdMessages`: messages were said on the terminal just before; the screen waits for Enter
// so that they are read first.
std::unique_ptr<Backend> OpenTerminalBackend(std::string& error, bool holdMessages = false);
