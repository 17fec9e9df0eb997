// Batch mode's view of the chip sequences' progress: a bar on standard error,
// "Programming | ##########          | 52% 4.3 s", redrawn in place at every cell the
// sequence draws, drawn only when standard error is a terminal and --quiet was not given.
#pragma once
#include <string>
#include <string_view>

#include "adapter/activity.h"
#include "adapter/progress_view.h"
#include "platform/pc/timing.h"

// The bars of one run, and the sink it passes to the chip sequences: each cell moves the
// bar of the step on. `activity` is the running sequence's: the filler cells a sequence
// draws once it has ended are not counted.
class ProgressBar final : public ProgressSink {
 public:
  // `enabled`: whether bars are drawn at all in this run.
  ProgressBar(bool enabled, const SequenceActivity& activity)
      : enabled_(enabled), activity_(activity) {}

  void Cell() override;
  // A step that will draw `cells` progress cells begins; its bar shows at 0 %.
  void BeginStep(std::string_view label, int cells);
  // The step ended: its bar goes to 100 %, or for a failed step shows where it stopped
  // (`stoppedPercent`, the share of the range before the failing address, when known; else
  // the last cell the sequence drew) and says "failed"; the line is ended.
  void EndStep(bool completed, int stoppedPercent = -1);
  // Ends the run's bars: cells that still come draw nothing.
  void Stop();

 private:
  void Draw(int percent) const;
  int Percent() const;

  bool enabled_;
  const SequenceActivity& activity_;
  bool active_ = false;
  std::string label_;
  int cells_ = 0;
  int drawn_ = 0;
  Microseconds began_{0};
};
