// The step an operation names for a guardian that finds it ended: each step noted is the one
// read, however many came before it (the names alternate between two slots so that a reader
// never sees one half written).
#include <gtest/gtest.h>

#include "device/burn_journal.h"

namespace {

TEST(OperationStep, TheLastStepNotedIsTheOneRead) {
  const auto saved = operationUnderWay;
  for (const char* step : {"load", "identify", "serial", "programming", "verify", ""}) {
    NoteStep(step);
    EXPECT_EQ(NotedStep(), step);
  }
  NoteStep("a step name longer than its slot holds, cut to fit and ended");
  EXPECT_EQ(NotedStep().size(), sizeof operationUnderWay.steps[0] - 1);
  operationUnderWay = saved;
}

}  // namespace
