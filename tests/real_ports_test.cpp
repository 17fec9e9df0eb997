// Real parallel ports: what opening gives on this machine.
#include <gtest/gtest.h>

#include <ieee1284.h>

#include <array>
#include <cerrno>
#include <set>

#include "platform/ports/real_ports.h"

namespace {

// The register-to-line conversions are checked through behaviour: the real-path tests
// (RealPathEqualsSim, BatchRealPath) compare what the emulated device saw with the
// simulator's trace of the same run.

TEST(RealPorts, AFailedOpenSaysWhyAndHowToGetAccess) {
  struct Case {
    const char* what;
    int code, systemError;
    bool accessDenied;
    const char* deviceFile;
    const char* expected;
  };
  const Case cases[] = {
      // The library may call a refused device file a failed initialisation.
      {"refused file, library says init", E1284_INIT, 0, true, "/dev/parport0",
       "no permission to read and write /dev/parport0; to get access, join its group lp: "
       "sudo adduser $USER lp, then log in again"},
      {"refused open reported by errno", E1284_SYS, EACCES, false, "/dev/parport1",
       "no permission to read and write /dev/parport1; to get access, join its group lp: "
       "sudo adduser $USER lp, then log in again"},
      {"refused, no device file", E1284_SYS, EPERM, false, "",
       "Operation not permitted; run the program as a user allowed to use the port"},
      {"held by another driver", E1284_INIT, 0, false, "/dev/parport0",
       "the port could not be initialised (another driver may hold it)"},
      // A claim never answers EBUSY on Linux (it waits): no word about a holder.
      {"busy", E1284_SYS, EBUSY, false, "/dev/parport0", "Device or resource busy"},
      {"exclusive registration refused", E1284_SYS, ENXIO, false, "/dev/parport1",
       "/dev/parport1 is held by another driver or program (No such device or address); if it "
       "is the printer driver, free the port with: sudo modprobe -r lp"},
      {"gone", E1284_INIT, ENODEV, false, "/dev/parport0",
       "/dev/parport0 has gone away (No such device): the port was removed or its driver "
       "unloaded"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OpenFailureText(c.code, c.systemError, c.accessDenied, c.deviceFile, "lp"),
              c.expected)
        << c.what;
}

TEST(RealPorts, UnknownBasesAreMadeUpClearOfEveryOtherPort) {
  struct Case {
    std::array<uint16_t, 3> known;
    std::array<bool, 3> unknown;
  };
  const Case cases[] = {
      {{0, 0, 0}, {true, true, true}},
      {{0x1000, 0, 0}, {false, true, true}},  // a known base where made-up ones begin
      {{0, 0x1002, 0x0378}, {true, false, false}},  // sharing one register is overlap
  };
  for (const Case& c : cases) {
    std::array<uint16_t, 3> bases = c.known;
    AssignMadeUpBases(bases, c.unknown);
    for (int i = 0; i < 3; ++i) {
      if (!c.unknown[i]) {
        EXPECT_EQ(bases[i], c.known[i]);
        continue;
      }
      EXPECT_NE(bases[i], 0);
      for (int j = 0; j < 3; ++j) {
        if (j == i || bases[j] == 0) continue;
        EXPECT_TRUE(bases[i] + 2 < bases[j] || bases[j] + 2 < bases[i])
            << std::hex << bases[i] << " overlaps " << bases[j];
      }
    }
  }
}

TEST(RealPorts, OpenedPortsHaveDistinctBasesAndAbsentOnesNone) {
  const RealPorts real = OpenRealPorts();
  std::set<uint16_t> bases;
  for (int i = 0; i < 3; ++i) {
    if (real.ports[i] == nullptr) {
      EXPECT_EQ(real.portBase[i], 0);
    } else {
      EXPECT_NE(real.portBase[i], 0);
      EXPECT_TRUE(bases.insert(real.portBase[i]).second);
    }
  }
  for (const std::string& problem : real.problems) EXPECT_FALSE(problem.empty());
}

}  // namespace
