/*
 * Dirties one setting, then checks that the reset restores the start values.
 */
#include <gtest/gtest.h>

#include "app/program_state.h"
#include "state/settings.h"

TEST(ProgramState, ResetGivesStartValues) {
  settings.DeviceTop = 1023;
  ResetProgramState();
  EXPECT_EQ(settings.DeviceTop, 2047);
  EXPECT_EQ(settings.FileType, 'H');
}
