// The step an operation names for a guardian that finds it ended: each step noted is the one
// read, however many came before it (the names alternate between two slots so that a reader
// never sees one half written).
#include <gtest/gtest.h>

#include "device/burn_journal.h"

namespace {

TEST(OperationStep, TheLastStepNotedIsTheOneRead) {
  OperationUnderWay underWay;
  for (const char* step : {"load", "identify", "serial", "programming", "verify", ""}) {
    NoteStep(underWay, step);
    EXPECT_EQ(NotedStep(underWay), step);
  }
  NoteStep(underWay, "a step name longer than its slot holds, cut to fit and ended");
  EXPECT_EQ(NotedStep(underWay).size(), sizeof underWay.steps[0] - 1);
}

}  // namespace
