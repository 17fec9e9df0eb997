// The palette's names now stand in screen/text_colours.h; this name stays for the dialogs
// that still include it.
#pragma once
#include "screen/text_colours.h"
