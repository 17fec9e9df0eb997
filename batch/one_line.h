// A message on standard error stays one line whatever a file name in it holds: control
// characters (a newline, ESC, ...) are shown as the journal's JSON shows them (\n, \t,
// \u001b), so a name can neither break the line nor send the terminal a command.
#pragma once
#include <string>
#include <string_view>

std::string OneLine(std::string_view text);
