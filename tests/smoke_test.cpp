#include <gtest/gtest.h>

#include "app/program_state.h"
#include "app/settings.h"

TEST(ProgramState, ResetGivesStartValues) {
  settings.DeviceTop = 1023;
  ResetProgramState();
  EXPECT_EQ(settings.DeviceTop, 2047);
  EXPECT_EQ(settings.FileType, 'H');
}
