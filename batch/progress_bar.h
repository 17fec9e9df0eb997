// Batch mode's view of the chip sequences' progress: a bar on standard error,
// "Programming | ##########          | 52% 4.3 s", redrawn in place at every cell the
// sequence draws, drawn only when standard error is a terminal and --quiet was not given.
#pragma once
#include <string_view>

#include "adapter/progress_view.h"

// Whether bars are drawn at all in this run.
void EnableProgressBars(bool enabled);
// A step that will draw `cells` progress cells begins; its bar shows at 0 %.
void BeginProgressStep(std::string_view label, int cells);
// The step ended: its bar goes to 100 %, or for a failed step shows where it stopped
// (`stoppedPercent`, the share of the range before the failing address, when known; else
// the last cell the sequence drew) and says "failed"; the line is ended.
void EndProgressStep(bool completed, int stoppedPercent = -1);
// The sink batch mode passes to the chip sequences: each cell moves the bar of the step on.
ProgressSink& BarCells();
// Ends the run's bars: cells that still come draw nothing.
void StopProgressBars();
