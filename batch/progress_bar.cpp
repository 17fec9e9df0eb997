#include "batch/progress_bar.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>

#include "adapter/activity.h"
#include "platform/timing.h"

namespace {

constexpr int BarWidth = 20;
constexpr size_t LabelWidth = 11;  // "Blank check", "Programming"

struct ProgressBar {
  bool enabled = false;
  bool active = false;
  std::string label;
  int cells = 0;
  int drawn = 0;
  Microseconds began{0};
};
ProgressBar bar;

void Draw(int percent) {
  const int filled = percent * BarWidth / 100;
  const double seconds = static_cast<double>((Now() - bar.began).count()) / 1e6;
  char figures[32];
  std::snprintf(figures, sizeof figures, "| %d%% %.1f s", percent, seconds);
  // Trailing blanks wipe what a longer figure left on the line before.
  std::cerr << '\r' << bar.label
            << std::string(bar.label.size() < LabelWidth ? LabelWidth - bar.label.size() : 0, ' ')
            << " | " << std::string(static_cast<size_t>(filled), '#')
            << std::string(static_cast<size_t>(BarWidth - filled), ' ') << figures << "  "
            << std::flush;
}

int Percent() { return bar.cells <= 0 ? 0 : std::min(100, bar.drawn * 100 / bar.cells); }

// The chip sequences' cells. The filler cells that a sequence draws once it has ended
// (activity cleared) are not counted: a step that failed keeps its bar where the sequence
// stopped, and one that completed goes to 100 % anyway.
class BarSink final : public ProgressSink {
 public:
  void Cell() override {
    if (!bar.active || activity.kind == SequenceKind::None) return;
    ++bar.drawn;
    Draw(Percent());
  }
};
BarSink barSink;

}  // namespace

void EnableProgressBars(bool enabled) {
  bar = ProgressBar{};
  bar.enabled = enabled;
}

ProgressSink& BarCells() { return barSink; }

void BeginProgressStep(std::string_view label, int cells) {
  bar.active = bar.enabled;
  bar.label = std::string(label);
  bar.cells = cells;
  bar.drawn = 0;
  bar.began = Now();
  if (bar.active) Draw(0);
}

void EndProgressStep(bool completed, int stoppedPercent) {
  if (!bar.active) return;
  Draw(completed ? 100 : std::clamp(std::max(Percent(), stoppedPercent), 0, 100));
  std::cerr << (completed ? "\n" : "failed\n") << std::flush;
  bar.active = false;
}

void StopProgressBars() {
  bar = ProgressBar{};
}
