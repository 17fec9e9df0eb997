#include "tests/test_program.h"

#include "launch/port_guardian.h"

Program& TestProgram() {
  static Program program(GuardianRecordInPage());
  return program;
}
