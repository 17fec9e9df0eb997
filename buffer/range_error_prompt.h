// The prompt of the Fill and Save dialogs for a range they refuse.
#pragma once

// "Range error press any key..." at window position (x, y), three bells, then a key. True
// when the key was Esc (the dialog ends), false for any other (it asks again).
bool RangeErrorPrompt(int x, int y);
