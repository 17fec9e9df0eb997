// The chip sequences' progress marks.
#include "adapter/progress_steps.h"
#include "adapter/sequences.h"
#include "platform/console.h"

void ProgressCell() { WriteChar(178); }

void ProgressCheck(ProgressSteps& progress) {
  if (progress.count > progress.step) {
    ProgressCell();
    progress.count = 0;
    --progress.cells;
  }
}

void ProgressFiller(ProgressSteps& progress) {
  for (; progress.cells > 0; --progress.cells) ProgressCell();
}
