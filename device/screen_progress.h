// The full screen's side of the chip sequences: its progress cells are character 178 at the
// cursor in the current colours, so each dialog places and colours them before a sequence.
#pragma once
#include <cstdint>

#include "adapter/progress_view.h"
#include "adapter/sequences.h"
#include "device/operation_runner.h"

// One cell at the cursor.
void ScreenCell();
// The sink that draws each cell with ScreenCell.
class ScreenSink final : public ProgressSink {
 public:
  void Cell() override { ScreenCell(); }
};

// Where the Program dialog's programming draws its 16 cells: from column 15 of the cursor's
// row in yellow on light grey, the cursor hidden before the first port write and left so.
void PlaceProgrammingCells();

// The steps of a dialog that shows nothing between them: every cell at the cursor.
class ScreenSteps final : public OperationView {
 public:
  ProgressSink& StepBegins(OperationStep) override { return cells_; }
  void StepEnded(OperationStep, const OperationResult&) override {}

 private:
  ScreenSink cells_;
};
