// What the chip sequences leave for a stop by signal and for the scheduler, against the
// recording port: the stop message in the middle of each sequence (where it got to, which
// option) and after it ended (nothing running), the request to be scheduled ahead while a
// sequence runs and its end at the next key wait; and the digits and counts the program
// prints about the adapter and its pulses.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <ostream>
#include <sstream>

#include "adapter/activity.h"
#include "adapter/pulse_telemetry.h"
#include "adapter/sequences.h"
#include "adapter/stop_message.h"
#include "buffer/data_buffer.h"
#include "launch/check_ports.h"
#include "launch/command_line.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/program_end.h"
#include "platform/system/real_time.h"
#include "screen/primitives.h"
#include "tests/adapter_fixture.h"
#include "tests/headless_run.h"
#include "tests/screen_sequences.h"

namespace adapter_test {
namespace {

using Image = std::vector<uint8_t>;

// Seen at the port's register writes while a sequence runs.
struct Watch {
  int stopAddress = 0;      // where the stop is taken: the first write at this address
  std::string stopMessage;  // StopMessage(SIGINT) then
  Image bufferAtStop;       // the buffer then
  bool askedAtEveryWrite = true;
};
Watch watch;

void AtEachWrite() {
  watch.askedAtEveryWrite = watch.askedAtEveryWrite && ChipSequenceAsked();
  if (watch.stopMessage.empty() && programAdapter.activity.kind != SequenceKind::None &&
      programAdapter.activity.address == watch.stopAddress) {
    watch.stopMessage = StopMessage(programAdapter.activity, SIGINT);
    watch.bufferAtStop.assign(buffer.DataBuffer.begin(), buffer.DataBuffer.end());
  }
}

struct SequenceCase {
  const char* name;
  std::function<void(RecordingPort&)> run;  // on the port that presents the bytes
  int stopAddress;
  std::string stopMessage;  // after "stopped by SIGINT during "
  friend void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }
};

// Lines parked after identification; bytes 20h, 21h, ... on the data lines, FFh after them.
class StopRecords : public AdapterTraceTest, public ::testing::WithParamInterface<SequenceCase> {
 protected:
  void SetUp() override {
    AdapterTraceTest::SetUp();
    programAdapter.state.LatchImage = {0, 0xFE, 0xE4, 0xEC, 0x3F, 0xFF};
    GotoXY(15, 1);
    for (uint8_t b = 0x20; b < 0x30; ++b) port->presented.push_back(b);
    for (unsigned i = 0x10; i < 0x20; ++i) buffer.DataBuffer[i] = static_cast<uint8_t>(i + 0x10);
    watch = Watch{};
    port->onWrite = AtEachWrite;
  }
};

const std::string VoltagesOff = "; the programming voltage and supply were switched off; ";

TEST_P(StopRecords, EachSequenceSaysWhereItIsAndNothingOnceItEnded) {
  const SequenceCase& c = GetParam();
  watch.stopAddress = c.stopAddress;
  c.run(*port);
  EXPECT_EQ(watch.stopMessage, "stopped by SIGINT during " + c.stopMessage);
  EXPECT_TRUE(watch.askedAtEveryWrite) << "a port write without the request to run ahead";
  EXPECT_EQ(StopMessage(programAdapter.activity, SIGTERM), "stopped by SIGTERM; no chip operation was running");
  // The request holds until the next key wait, which ends it.
  EXPECT_TRUE(ChipSequenceAsked());
  EXPECT_THROW(ReadKey(), ProgramEnded);
  EXPECT_FALSE(ChipSequenceAsked());
}

// A stopped Read holds the bytes before the stop and none from it on.
TEST_F(StopRecords, AStoppedReadHoldsTheBytesBeforeTheAddressItNames) {
  watch.stopAddress = 0x14;
  ReadRange(0x10, 0x1F, 0x100);
  ASSERT_EQ(watch.bufferAtStop.size(), size_t{DataBufferSize});
  EXPECT_EQ(Image(watch.bufferAtStop.begin() + 0x100, watch.bufferAtStop.begin() + 0x105),
            (Image{0x20, 0x21, 0x22, 0x23, 0xFF}));
}

INSTANTIATE_TEST_SUITE_P(
    Adapter, StopRecords,
    ::testing::Values(
        SequenceCase{"Read", [](RecordingPort&) { ReadRange(0x10, 0x1F, 0x100); }, 0x14,
                     "Read at 0014" + VoltagesOff +
                         "the chip was only being read; the buffer holds the bytes read before "
                         "0014"},
        // A blank chip: the scan runs to the end.
        SequenceCase{"BlankCheck",
                     [](RecordingPort& p) {
                       p.presented.clear();
                       BlankScan();
                     },
                     0x14, "Blank check at 0014" + VoltagesOff + "the chip was only being read"},
        // The buffer holds what the chip presents: the verify runs to the end.
        SequenceCase{"Verify", [](RecordingPort&) { VerifyRange(0x10, 0x1F, 0x10); }, 0x14,
                     "Verify at 0014" + VoltagesOff + "the chip was only being read"},
        // FFh into blank cells: each holds at its first pulse.
        SequenceCase{"Program",
                     [](RecordingPort& p) {
                       p.presented.clear();
                       ProgramRange(0x10, 0x1F, 0x200);
                     },
                     0x14,
                     "Program at 0014" + VoltagesOff +
                         "bytes 0010 to 0013 are programmed, the byte at 0014 perhaps in part"},
        SequenceCase{"Protect", [](RecordingPort&) { ProgramProtect(programAdapter); }, 0,
                     "Lock (protect)" + VoltagesOff + "the protect bit may or may not be set"},
        SequenceCase{"LowNoise", [](RecordingPort&) { ProgramLowNoise(programAdapter); }, 0,
                     "Lock (low noise)" + VoltagesOff + "the low-noise bit may or may not be set"}),
    [](const auto& info) { return info.param.name; });

// --check-ports shows the digits the adapter gave, each from the low half of its byte.
TEST_F(StopRecords, CheckPortsShowsEachDigitOfAWrongAnswer) {
  port->onWrite = nullptr;
  const std::vector<PortToCheck> lpt1 = {{1, "simulated", "", Base, true, ""}};
  for (const auto& [bytes, digits] :
       {std::pair<std::deque<uint8_t>, std::string>{
            {0xA0, 0x51, 0xF2, 0x03, 0xC4, 0x35, 0x66, 0x97}, "01234567"},
        {{0x08, 0x19, 0xEA, 0x7B, 0x2C, 0xBD, 0x4E, 0xDF}, "89ABCDEF"}}) {
    port->presented = bytes;
    std::ostringstream out;
    EXPECT_EQ(CheckPorts(programAdapter, lpt1, "none", out), 1);
    EXPECT_EQ(out.str(), "LPT1 simulated base 0378: open and claim: ok; adapter: no answer (read " +
                             digits + ", expected 47E08A25)\n");
  }
}

// The counts the program prints agree with their number: pulse figures, a stop after one
// programmed byte, the simulator's faults, the simulated PC's ports.
TEST(CountWording, OneIsSingular) {
  EXPECT_EQ(PulseTelemetryText({1, 0, 1000}, LongPulseMicroseconds),
            "1 pulse, 0 of them longer than 1.5 ms, the longest 1.000 ms");
  EXPECT_EQ(PulseTelemetryText({2, 1, 1600}, LongPulseMicroseconds),
            "2 pulses, 1 of them longer than 1.5 ms, the longest 1.600 ms");
  programAdapter.activity = {SequenceKind::Program, 0x10, 0x11};
  EXPECT_EQ(StopMessage(programAdapter.activity, SIGINT), "stopped by SIGINT during Program at 0011" + VoltagesOff +
                                     "byte 0010 is programmed, the byte at 0011 perhaps in part");
  programAdapter.activity = SequenceActivity{};
}

// Both mode-line bits 0, stored `times` times: one electrical fault each.
template <int times>
void BreakTheModeLine() {
  SelectPort(programAdapter, 0x378);
  for (int i = 0; i < times; ++i) {
    WriteLatch(programAdapter, 3, 0x2C);  // L3.7 := 0
    WriteLatch(programAdapter, 4, 0xFD);  // L4.1 := 0
    WriteLatch(programAdapter, 4, 0xFF);
  }
}

TEST(CountWording, FaultsAndPortsSayTheirNumber) {
  struct Faults {
    void (*program)();
    int count;
    const char* said;
  };
  for (const Faults& f : {Faults{BreakTheModeLine<1>, 1, "1 electrical fault"},
                          Faults{BreakTheModeLine<2>, 2, "2 electrical faults"}}) {
    testing::internal::CaptureStderr();
    const HeadlessRun run = RunHeadlessProgram(f.program, "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("z8prog: the simulator saw ") + f.said + "\n");
    EXPECT_EQ(CountLines(run.trace, "fault"), f.count);
  }
  for (const auto& [args, said] :
       {std::pair<std::vector<std::string>, std::string>{{"z8prog", "--sim", "--sim-adapter", "2"},
                                                         "the simulated PC lists only 1 port"},
        {{"z8prog", "--sim", "--sim-ports", "2", "--sim-adapter", "3"},
         "the simulated PC lists only 2 ports"}}) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    CommandLine line;
    std::string error;
    EXPECT_FALSE(ParseCommandLine(static_cast<int>(args.size()), argv.data(), line, error));
    // The message may go on after a semicolon (how to get help).
    const std::string named = "--sim-adapter " + args.back() + ": " + said;
    EXPECT_TRUE(error == named || error.rfind(named + ";", 0) == 0) << error;
  }
}

}  // namespace
}  // namespace adapter_test
