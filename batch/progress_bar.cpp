#include "batch/progress_bar.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace {

constexpr int BarWidth = 20;
constexpr size_t LabelWidth = 11;  // "Blank check", "Programming"

}  // namespace

void ProgressBar::Draw(int percent) const {
  const int filled = percent * BarWidth / 100;
  const double seconds = static_cast<double>((Now() - began_).count()) / 1e6;
  char figures[32];
  std::snprintf(figures, sizeof figures, "| %d%% %.1f s", percent, seconds);
  // Trailing blanks wipe what a longer figure left on the line before.
  std::cerr << '\r' << label_
            << std::string(label_.size() < LabelWidth ? LabelWidth - label_.size() : 0, ' ')
            << " | " << std::string(static_cast<size_t>(filled), '#')
            << std::string(static_cast<size_t>(BarWidth - filled), ' ') << figures << "  "
            << std::flush;
}

int ProgressBar::Percent() const { return cells_ <= 0 ? 0 : std::min(100, drawn_ * 100 / cells_); }

// The filler cells that a sequence draws once it has ended (activity cleared) are not
// counted: a step that failed keeps its bar where the sequence stopped, and one that
// completed goes to 100 % anyway.
void ProgressBar::Cell() {
  if (!active_ || activity_.kind == SequenceKind::None) return;
  ++drawn_;
  Draw(Percent());
}

void ProgressBar::BeginStep(std::string_view label, int cells) {
  active_ = enabled_;
  label_ = std::string(label);
  cells_ = cells;
  drawn_ = 0;
  began_ = Now();
  if (active_) Draw(0);
}

void ProgressBar::EndStep(bool completed, int stoppedPercent) {
  if (!active_) return;
  Draw(completed ? 100 : std::clamp(std::max(Percent(), stoppedPercent), 0, 100));
  std::cerr << (completed ? "\n" : "failed\n") << std::flush;
  active_ = false;
}

void ProgressBar::Stop() {
  enabled_ = active_ = false;
  label_.clear();
  cells_ = drawn_ = 0;
}
