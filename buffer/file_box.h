// The box of the Load and Save dialogs: screen columns 28-77, rows 9-13, double frame, light
// grey inside, shadow one column right and one row down; the title on the top edge.
#pragma once
#include "screen/primitives.h"

// Saves what the box covers into `area` (columns 28-78, rows 9-14), draws it and writes
// `title` in yellow on cyan at work-area window column 45, row 5.
void DrawFileBox(SaveArea& area, const char* title);
// Gives back the screen under the box.
void RemoveFileBox(const SaveArea& area);
