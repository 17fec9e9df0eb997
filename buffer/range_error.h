// The fill and save dialogs' answer to a range they cannot take.
#pragma once

// Writes "Range error press any key..." at window column `x`, row `y`, rings three bells and
// waits for a key. True when the key was Esc: the dialog is then left.
bool RangeErrorLeaves(int x, int y);
