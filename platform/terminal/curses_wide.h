// The wide-character curses interface, without the function-like macros that would clash
// with ordinary names (move, clear, timeout, ...). Only platform/terminal includes this.
#pragma once
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#define NCURSES_NOMACROS
#include <curses.h>
