// The port and latch protocol and the control-line operations, checked write by write.
#include <gtest/gtest.h>

#include <cstdio>

#include "adapter/identification.h"
#include "adapter/latches.h"
#include "adapter/lines.h"
#include "adapter/sequences.h"
#include "platform/pc/trace.h"
#include "tests/adapter_fixture.h"
#include "tests/screen_sequences.h"
#include "tests/headless_run.h"

namespace adapter_test {
namespace {

// Adds a view of the recorded traffic that bypasses Decode, so the tests of the protocol itself
// can compare single register accesses instead of whole steps.
class AdapterProtocol : public AdapterTraceTest {
 protected:
  std::vector<std::string> RawEvents() {
    std::vector<std::string> out;
    for (const auto& e : recorder.events) out.push_back(Raw(e));
    return out;
  }
};

TEST_F(AdapterProtocol, SelectPortSetsAllThreeRegisters) {
  SelectPort(programAdapter, 0x278);
  EXPECT_EQ(programAdapter.state.PortBase, 0x278);
  EXPECT_EQ(programAdapter.state.StatusPort, 0x279);
  EXPECT_EQ(programAdapter.state.ControlPort, 0x27A);
}

TEST_F(AdapterProtocol, WriteLatchIsEightWritesWithTheValueAroundTheClockPulse) {
  struct Case { uint8_t latch, value; uint8_t open, clock; };
  const Case cases[] = {{1, 0x5A, 0x01, 0x05}, {2, 0x04, 0x09, 0x0D}, {3, 0xAC, 0x0B, 0x0F},
                        {4, 0x3F, 0x02, 0x06}, {5, 0xFF, 0x0A, 0x0E}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.latch));
    recorder.Clear();
    WriteLatch(programAdapter, c.latch, c.value);
    EXPECT_EQ(RawEvents(), (std::vector<std::string>{
                               "out 0378 00", "out 037A 03", "out 037A " + Hex2(c.open),
                               "out 0378 " + Hex2(c.value), "out 037A " + Hex2(c.clock),
                               "out 037A " + Hex2(c.open), "out 037A 03", "out 0378 00"}));
  }
  EXPECT_EQ(Shadows(), (std::vector<uint8_t>{0xFF, 0x04, 0xAC, 0xFF, 0xFF}));  // untouched
}

TEST_F(AdapterProtocol, ReadDataByteTakesHighThenLowHalfAsPinLevels) {
  struct Case { uint8_t first, second, result; };
  const Case cases[] = {
      {0x78, 0x78, 0xFF},  // all four pins high
      {0x80, 0x80, 0x00},  // all four pins low
      {0xF0, 0x00, 0x78},
      {0x0F, 0x8F, 0x80},  // status bits 3-0 carry nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex2(c.first) + " " + Hex2(c.second));
    recorder.Clear();
    port->rawStatus = {c.first, c.second};
    EXPECT_EQ(ReadDataByte(programAdapter), c.result);
    EXPECT_EQ(RawEvents(), (std::vector<std::string>{
                               "out 037A 00", "in 0379 " + Hex2(c.first), "out 037A 04",
                               "in 0379 " + Hex2(c.second), "out 0378 FF", "out 037A 03"}));
  }
}

TEST_F(AdapterProtocol, NoPortSelectedMeansNoPortAccess) {
  SelectPort(programAdapter, 0);  // as a start-up with no LPT listed leaves it
  ResetProgramState();
  AdapterStartup(programAdapter);
  EXPECT_EQ(ReadDataByte(programAdapter), 0xFF);
  WriteLatch(programAdapter, 3, 0xAC);
  EXPECT_TRUE(recorder.events.empty());
}

// The trace logs an access to any I/O address, listed port or not (the recorder sees only
// LPT1's three): not one of them for any sequence while no port is selected.
TEST_F(AdapterProtocol, NoPortSelectedMeansNoAccessToAnyAddress) {
  ResetProgramState();
  ASSERT_EQ(programAdapter.state.PortBase, 0);
  const std::string path = TemporaryPath("no-port-trace");
  OpenTrace(path);
  AdapterStartup(programAdapter);
  ReadAdapterId(programAdapter);
  ReadRange(0, 3, 0);
  BlankScan();
  VerifyRange(0, 3, 0);
  ProgramRange(0, 3, 0);
  ProgramProtect(programAdapter);
  ProgramLowNoise(programAdapter);
  WriteLatch(programAdapter, 5, 0x5A);
  ReadDataByte(programAdapter);
  AdapterShutdown(programAdapter);
  CloseTrace();
  const std::string trace = ReadWholeFile(path);
  std::remove(path.c_str());
  EXPECT_NE(trace.find("wait 2"), std::string::npos) << "the sequences did not run";
  for (const char* access : {"out ", "in "})
    EXPECT_EQ(trace.find(access), std::string::npos) << trace;
}

TEST_F(AdapterProtocol, WriteLatchOutsideOneToFiveWritesNothing) {
  for (const uint8_t latch : {0, 6}) {
    SCOPED_TRACE(int(latch));
    recorder.Clear();
    WriteLatch(programAdapter, latch, 0x5A);
    EXPECT_TRUE(recorder.events.empty());
  }
}

// Each operation from a given shadow image: the latch writes it makes, in order.
TEST_F(AdapterProtocol, LineOperationsWriteTheirLatchesInOrder) {
  struct Case {
    const char* name;
    std::array<uint8_t, 6> before;
    void (*op)();
    std::vector<std::string> steps;
  };
  const std::array<uint8_t, 6> parked = {0, 0xFE, 0xE4, 0xEC, 0x3F, 0xFF};  // option line 5
  const std::array<uint8_t, 6> option0 = {0, 0xFC, 0xE4, 0xE4, 0x3D, 0xFF};
  const std::array<uint8_t, 6> option12 = {0, 0xDC, 0xE4, 0xEC, 0x3C, 0xFF};
  const Case cases[] = {
      {"option 12 from 0: latch 3 first", option0, [] { SetOptionLine(programAdapter, 12); },
       {L(3, 0xEC), L(1, 0xDC)}},
      {"option 0 from 12: latch 1 first", option12, [] { SetOptionLine(programAdapter, 0); },
       {L(1, 0xFC), L(3, 0xE4)}},
      {"option 5 from 12", option12, [] { SetOptionLine(programAdapter, 5); }, {L(1, 0xFC), L(3, 0xEC)}},
      {"option 7 ignored", parked, [] { SetOptionLine(programAdapter, 7); }, {}},
      {"mode 12", parked, [] { SetModeLine(programAdapter, 12); }, {L(3, 0xEC), L(4, 0x3D)}},
      {"mode 0", parked, [] { SetModeLine(programAdapter, 0); }, {L(3, 0x6C), L(4, 0x3F)}},
      {"mode 5 from 12", option0, [] { SetModeLine(programAdapter, 5); }, {L(3, 0xE4), L(4, 0x3F)}},
      {"mode 6 ignored", parked, [] { SetModeLine(programAdapter, 6); }, {}},
      {"vpp level 12, one write", {0, 0xFE, 0xE4, 0xEC, 0x0F, 0xFF}, [] { SetVppLevel(programAdapter, 12); },
       {L(4, 0x3F)}},
      {"vpp level 5, one write", {0, 0xFE, 0xE4, 0xEC, 0x0F, 0xFF}, [] { SetVppLevel(programAdapter, 5); },
       {L(4, 0x3F)}},
      {"vpp level 21", parked, [] { SetVppLevel(programAdapter, 21); }, {L(4, 0x1F)}},
      {"vpp level 25", parked, [] { SetVppLevel(programAdapter, 25); }, {L(4, 0x0F)}},
      {"vpp on", parked, [] { SetVpp(programAdapter, true); }, {L(4, 0x3E)}},
      {"vcc level 6", parked, [] { SetVccLevel(programAdapter, 6); }, {L(4, 0xBF)}},
      {"vcc level 5", {0, 0xFE, 0xE4, 0xEC, 0xBF, 0xFF}, [] { SetVccLevel(programAdapter, 5); }, {L(4, 0x3F)}},
      {"socket power on", parked, [] { SetSocketPower(programAdapter, true); }, {L(1, 0xFC)}},
      {"program line 0", parked, [] { SetProgramLine(programAdapter, 0); }, {L(1, 0xFA)}},
      {"output enable 0", parked, [] { SetOutputEnable(programAdapter, 0); }, {L(2, 0xE0)}},
      {"data drive on", parked, [] { DataDriveOn(programAdapter); }, {L(4, 0x37)}},
      {"read path off", parked, [] { ReadPathOff(programAdapter); }, {L(4, 0x7F)}},
      {"clear address", parked, [] { ClearAddress(programAdapter); }, {L(2, 0xE6), L(2, 0xE4)}},
      {"clock 0", parked, [] { ClockAddress(programAdapter, 0); }, {}},
      {"clock -1", parked, [] { ClockAddress(programAdapter, -1); }, {}},
      {"clock 2", parked, [] { ClockAddress(programAdapter, 2); },
       {L(2, 0xE5), L(2, 0xE4), "wait 2", L(2, 0xE5), L(2, 0xE4), "wait 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    programAdapter.state.LatchImage = c.before;
    recorder.Clear();
    c.op();
    EXPECT_STEPS(c.steps);
  }
}

}  // namespace
}  // namespace adapter_test
