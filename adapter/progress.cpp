// The chip sequences' progress marks, through the one seam both front ends draw on.
#include "adapter/progress_steps.h"
#include "adapter/progress_view.h"
#include "adapter/sequences.h"
#include "platform/console.h"

namespace {
ProgressCellSink cellSink = nullptr;
}  // namespace

void SetProgressCellSink(ProgressCellSink sink) { cellSink = sink; }

void ProgressCell() {
  if (cellSink != nullptr) {
    cellSink();
    return;
  }
  WriteChar(178);
}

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
