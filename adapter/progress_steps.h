// Progress arithmetic shared by the chip sequences: a range of n bytes is shown as a fixed
// number of cells, one after every step + 1 bytes, the rest drawn as filler at the end.
// Counters are 16-bit signed as the sequences use them.
#pragma once
#include <cstdint>

#include "adapter/progress_view.h"

struct ProgressSteps {
  ProgressSink& sink;
  int16_t step;   // bytes per cell, minus one
  int16_t cells;  // cells still to draw
  int16_t count = 0;
};

// n = end - start + 1; above 16 bytes the step is (n + rounding) >> 4, unsigned 16-bit.
inline ProgressSteps MakeProgressSteps(ProgressSink& sink, int16_t start, int16_t end,
                                       int16_t rounding, int16_t cells) {
  const auto n = static_cast<int16_t>(end - start + 1);
  const auto step =
      n <= 16 ? n : static_cast<int16_t>(static_cast<uint16_t>(n + rounding) >> 4);
  return {sink, step, cells};
}

// Draws a cell when the count has passed the step.
inline void ProgressCheck(ProgressSteps& progress) {
  if (progress.count > progress.step) {
    progress.sink.Cell();
    progress.count = 0;
    --progress.cells;
  }
}

// Draws the cells that are still missing.
inline void ProgressFiller(ProgressSteps& progress) {
  for (; progress.cells > 0; --progress.cells) progress.sink.Cell();
}
