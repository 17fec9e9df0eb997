// Program and Auto Program on the simulated chip: the result rows of the dialog, the bells,
// and what the chip holds afterwards.
#include <gtest/gtest.h>

#include <ostream>

#include "adapter/pulse_telemetry.h"
#include "tests/test_program.h"
#include "tests/device_fixture.h"

namespace device_test {
namespace {

// A buffer with distinct regions, so that a byte programmed at the wrong address shows.
const std::vector<Fill> Pattern = {
    {"0", "7FF", "5A"}, {"100", "1FF", "A5"}, {"123", "123", "00"}, {"7FF", "7FF", "C3"}};

// From the start: the buffer filled, the Program dialog open (on " Program").
std::string OpenProgramDialog(const std::vector<Fill>& fills = Pattern) {
  return FillThenDeviceMenu(fills) + DeviceItem(ProgramItem);
}

struct ProgramCase {
  const char* name;
  Image chip;                      // before the run
  std::vector<std::string> weak;   // --sim-weak values
  std::string action;              // keys in the open dialog
  std::vector<std::string> rows;   // text-window rows 9 to 12 while the result waits for a key
  int bells;
  Image chipAfter;
  std::string_view options;
  std::vector<Fill> fills = Pattern;  // the buffer
  std::string_view setup = "";        // keys from the start that leave the bar on " Program "
  friend void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }
};

// A chip of `size` bytes after programming the whole pattern, and after a stop at 0123h (bytes
// before it programmed, the failing byte never holding its value, nothing after it touched).
Image ProgrammedUpTo(unsigned failing, int size = BufferSize) {
  Image chip = BlankImage(size);
  const Image b = FilledBuffer(Pattern);
  for (unsigned i = 0; i < failing && i < chip.size(); ++i) chip[i] = b[i];
  return chip;
}
// A blank chip after device addresses first..last took the pattern from buffer index `from` on.
Image ProgrammedFrom(unsigned first, unsigned last, unsigned from) {
  Image chip = BlankImage();
  const Image b = FilledBuffer(Pattern);
  for (unsigned a = first; a <= last; ++a) chip[a] = b[a - first + from];
  return chip;
}
Image NotBlankAtTop() {
  Image chip = BlankImage();
  chip[0x7FF] = 0x00;
  return chip;
}

// A 1024-byte chip under the Z86E08's range 0000-07FF: its address counter wraps at 0400.
// Where the buffer's lower half is all FFh the wrap cannot be seen before 0400 is pulsed: the
// 00h bytes of the upper half program over the FFh of the lower half (each reads back as
// programmed) and the verify finds 00h at device address 0.
const std::vector<Fill> UpperHalf00 = {{"400", "7FF", "00"}};
// Otherwise the programming stops before 0400: a pulse of EBh there would have turned the
// C7h of cell 0000 into C3h.
const std::vector<Fill> HalvesC7EB = {{"0", "3FF", "C7"}, {"400", "7FF", "EB"}};
// A Z86E08 whose cell 0400 already holds what 0000 is programmed with, 0401 on blank.
const std::vector<Fill> C7Then00 = {{"0", "7FF", "C7"}, {"7FF", "7FF", "00"}};
Image C7At0400() {
  Image chip = BlankImage();
  chip[0x400] = 0xC7;
  return chip;
}

const std::vector<Fill> SmallFill = {{"10", "2F", "C3"}};

const std::string Blank = Padded("");

class ProgramRun : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramRun, ShowsEachStepAndLeavesTheChipAsReported) {
  const ProgramCase& c = GetParam();
  ChipFile chip(c.chip);
  std::vector<std::string> args = WithChip(chip);
  for (const std::string& w : c.weak) args.insert(args.end(), {"--sim-weak", w});
  const HeadlessRun run =
      RunDevice(std::string(c.setup) + OpenProgramDialog(c.fills) + c.action, args);
  ASSERT_EQ(run.status, 3);
  const std::string& screen = run.screens.back();
  for (int row = 9; row <= 12; ++row)
    EXPECT_EQ(DialogRow(screen, row), Padded(c.rows[row - 9])) << "text-window row " << row;
  EXPECT_EQ(CountLines(run.trace, "bell"), c.bells);
  EXPECT_EQ(chip.Memory(), c.chipAfter);
  EXPECT_EQ(chip.Options(), c.options);
}

INSTANTIATE_TEST_SUITE_P(
    Device, ProgramRun,
    ::testing::Values(
        ProgramCase{"AutoProgramBlankChip", BlankImage(), {}, "<Up><Enter>",
                    {" Blank check Ok...", " Programming Ok...", " Verify Ok...", " Protect Ok..."},
                    0, ProgrammedUpTo(0x800), ProtectOnly},
        // Not blank outside the range: the blank check covers the whole device.
        ProgramCase{"AutoProgramNotBlank", NotBlankAtTop(), {},
                    SetAddresses(5, "0", "FF", "") + "<Enter>",
                    {" Blank check error...", "", "", ""}, 1, NotBlankAtTop(), NoOptions},
        ProgramCase{"AutoProgramWeakByte", BlankImage(), {"123:0"}, "<Up><Enter>",
                    {" Blank check Ok...", " Programming error at 0123", "", ""}, 1,
                    ProgrammedUpTo(0x123), NoOptions},
        ProgramCase{"ProgramBlankChip", BlankImage(), {}, "<Enter>",
                    {" Programming Ok...", " Verify Ok", "", ""}, 1, ProgrammedUpTo(0x800),
                    NoOptions},
        // Bytes that nothing wrote stay erased in the buffer, so the whole-chip default range
        // leaves them blank on the chip.
        ProgramCase{"ProgramSmallFillLeavesTheRestBlank", BlankImage(), {}, "<Enter>",
                    {" Programming Ok...", " Verify Ok", "", ""}, 1, FilledBuffer(SmallFill),
                    NoOptions, SmallFill},
        ProgramCase{"ProgramWeakByte", BlankImage(), {"123:0"}, "<Enter>",
                    {" Programming error 0123", "", "", ""}, 2, ProgrammedUpTo(0x123), NoOptions},
        // A failure at the device's last address is a failure like any other.
        ProgramCase{"ProgramWeakTopByte", BlankImage(), {"7FF:0"}, "<Enter>",
                    {" Programming error 07FF", "", "", ""}, 2, ProgrammedUpTo(0x7FF), NoOptions},
        ProgramCase{"AutoProgramWeakTopByte", BlankImage(), {"7FF:0"}, "<Up><Enter>",
                    {" Blank check Ok...", " Programming error at 07FF", "", ""}, 1,
                    ProgrammedUpTo(0x7FF), NoOptions},
        ProgramCase{"ProgramZ86E04WeakTopByte", BlankImage(1024), {"3FF:0"}, "<Enter>",
                    {" Programming error 03FF", "", "", ""}, 2, ProgrammedUpTo(0x3FF, 1024),
                    NoOptions, Pattern, SetupZ86E04},
        // Part of the chip: the verify covers the range, not the device.
        ProgramCase{"ProgramPartOfTheChip", BlankImage(), {},
                    SetAddresses(5, "0", "FF", "") + "<Down><Enter>",
                    {" Programming Ok...", " Verify Ok", "", ""}, 1, ProgrammedUpTo(0x100),
                    NoOptions},
        // From device address 1: positioning takes one clock pulse.
        ProgramCase{"ProgramFromAddress1", BlankImage(), {},
                    SetAddresses(5, "1", "1F", "1") + "<Down><Enter>",
                    {" Programming Ok...", " Verify Ok", "", ""}, 1, ProgrammedFrom(1, 0x1F, 1),
                    NoOptions},
        // A buffer start that is no multiple of 100h: the bytes come from the buffer start on
        // (00h, then A5h), not from the device addresses (5Ah).
        ProgramCase{"ProgramFromABufferOffset", BlankImage(), {},
                    SetAddresses(5, "10", "2F", "123") + "<Down><Enter>",
                    {" Programming Ok...", " Verify Ok", "", ""}, 1,
                    ProgrammedFrom(0x10, 0x2F, 0x123), NoOptions},
        // A verify error has no bell of its own in " Program"; in Auto Program it has one and
        // the protect option is left alone.
        ProgramCase{"ProgramVerifyError", BlankImage(1024), {}, "<Enter>",
                    {" Programming Ok...", " Verify  error at 0000", "", ""}, 1, Image(1024, 0),
                    NoOptions, UpperHalf00},
        ProgramCase{"AutoProgramVerifyError", BlankImage(1024), {}, "<Up><Enter>",
                    {" Blank check Ok...", " Programming Ok...", " Verify error at 0000", ""}, 1,
                    Image(1024, 0), NoOptions, UpperHalf00},
        // A Z86E04 under the Z86E08 device type: 0000-03FF programmed, nothing pulsed at
        // 0400 (cell 0000 keeps its C7h), and the device type named.
        ProgramCase{"ProgramZ86E04UnderZ86E08", BlankImage(1024), {}, "<Enter>",
                    {" Programmed 0000-03FF only", " Chip looks like a Z86E04",
                     " Select Z86E04 in Setup", ""},
                    2, Image(1024, 0xC7), NoOptions, HalvesC7EB},
        ProgramCase{"AutoProgramZ86E04UnderZ86E08", BlankImage(1024), {}, "<Up><Enter>",
                    {" Blank check Ok...", " Programming 0000-03FF only",
                     " Chip looks like a Z86E04", " Select Z86E04 in Setup"},
                    1, Image(1024, 0xC7), NoOptions, HalvesC7EB},
        // From 0100: the message names the part programmed.
        ProgramCase{"ProgramZ86E04UnderZ86E08From0100", BlankImage(1024), {},
                    SetAddresses(5, "100", "7FF", "100") + "<Down><Enter>",
                    {" Programmed 0100-03FF only", " Chip looks like a Z86E04",
                     " Select Z86E04 in Setup", ""},
                    2, [] {
                      Image chip = BlankImage(1024);
                      std::fill(chip.begin() + 0x100, chip.end(), 0xC7);
                      return chip;
                    }(),
                    NoOptions, HalvesC7EB},
        // A Z86E08 that holds at 0400 what 0000 takes is told apart by the next cell, and
        // programmed whole from 0400 on (with the counter left at 0401, 07FF's 00h would
        // have gone into cell 0000).
        ProgramCase{"ProgramZ86E08WithCell0400LikeCell0000", C7At0400(), {}, "<Enter>",
                    {" Programming Ok...", " Verify Ok", "", ""}, 1, FilledBuffer(C7Then00),
                    NoOptions, C7Then00},
        // A Z86E08 under the Z86E04 device type: the range ends at 03FF, 0400 on stay blank.
        ProgramCase{"ProgramZ86E08UnderZ86E04", BlankImage(), {}, "<Enter>",
                    {" Programming Ok...", " Verify Ok", "", ""}, 1, ProgrammedUpTo(0x400),
                    NoOptions, Pattern, SetupZ86E04}),
    [](const auto& info) { return info.param.name; });

TEST(DeviceProgram, ProgramKeepsItsCellsOnTheItemRowAndColoursTheResults) {
  ChipFile chip;
  const HeadlessRun run = RunDevice(OpenProgramDialog() + "<Enter>", WithChip(chip));
  const std::string& screen = run.screens.back();
  const std::string& attrs = run.attrs.back();
  // Item row 7 (screen row 15): the 16 cells from column 15, yellow on grey.
  EXPECT_EQ(ScreenText(screen, 36, 15, 16), [] {
    std::string s;
    for (int i = 0; i < 16; ++i) s += ProgressGlyph;
    return s;
  }());
  EXPECT_EQ(SnapshotAttr(attrs, 36, 15), YellowOnGrey);
  EXPECT_EQ(SnapshotAttr(attrs, 23, 17), WhiteOnGrey);  // " Programming Ok..."
  EXPECT_EQ(SnapshotAttr(attrs, 30, 18), WhiteOnGrey);  // "Ok" of the verify line
}

TEST(DeviceProgram, ProgrammingErrorIsRedAndTheResultRowsClearOnAKey) {
  ChipFile chip;
  const HeadlessRun run = RunDevice(OpenProgramDialog() + "<Enter><Snap>x",
                                    WithChip(chip, {"--sim-weak", "123:0"}));
  ASSERT_EQ(run.screens.size(), 2u);
  EXPECT_EQ(SnapshotAttr(run.attrs[0], 23, 17), RedOnGrey);
  // After the key: rows 9 and 10 blank, " Program" written again over its cells, highlighted.
  const std::string& after = run.screens[1];
  EXPECT_EQ(DialogRow(after, 9), Blank);
  EXPECT_EQ(DialogRow(after, 10), Blank);
  EXPECT_EQ(DialogRow(after, 7), Padded(" Program"));
  EXPECT_EQ(SnapshotAttr(run.attrs[1], 22, 15), WhiteOnBlue);
}

TEST(DeviceProgram, AutoProgramRowsClearOnAKeyAndTheDialogStaysOnTheItem) {
  ChipFile chip;
  const HeadlessRun run = RunDevice(OpenProgramDialog() + "<Up><Enter>x", WithChip(chip));
  const std::string& screen = run.screens.back();
  for (int row = 9; row <= 12; ++row) EXPECT_EQ(DialogRow(screen, row), Blank) << row;
  EXPECT_EQ(DialogRow(screen, 6), Padded(" Auto Program"));
  EXPECT_EQ(SnapshotAttr(run.attrs.back(), 22, 14), WhiteOnBlue);
}

// A Z86E04 under the Z86E08 device type: the pulses of 0000-03FF (two a byte) and none
// after them, also no protect pulse; the lines red in " Program" as its error lines are, and
// rows 9 to 11 blank again after the key, with " Program" written over its cells.
TEST(DeviceProgram, AWrappedCounterStopsBeforeAnyPulseAt0400) {
  ChipFile chip(BlankImage(1024));
  const HeadlessRun run =
      RunDevice(OpenProgramDialog(HalvesC7EB) + "<Enter><Snap>x", WithChip(chip));
  EXPECT_EQ(programAdapter.pulseTelemetry.pulses, 2 * 1024);
  ASSERT_EQ(run.screens.size(), 2u);
  for (int row = 9; row <= 11; ++row)
    EXPECT_EQ(SnapshotAttr(run.attrs[0], 23, row + 8), RedOnGrey) << row;
  const std::string& after = run.screens[1];
  for (int row = 9; row <= 12; ++row) EXPECT_EQ(DialogRow(after, row), Blank) << row;
  EXPECT_EQ(DialogRow(after, 7), Padded(" Program"));

  ChipFile autoChip(BlankImage(1024));
  RunDevice(OpenProgramDialog(HalvesC7EB) + "<Up><Enter>", WithChip(autoChip));
  EXPECT_EQ(programAdapter.pulseTelemetry.pulses, 2 * 1024);
}

// Program and Auto Program each count their own pulses from their start; the run's figures
// count them all.
TEST(DeviceProgram, EachProgramCountsItsOwnPulses) {
  // Program 0000-000F (two pulses a byte), then Auto Program 0000-0007, which stops at the
  // blank check: the chip is no longer blank.
  ChipFile used;
  RunDevice(OpenProgramDialog() + SetAddresses(5, "0", "F", "") + "<Down><Enter>x" +
                SetAddresses(5, "0", "7", "") + "<Enter>",
            WithChip(used));
  EXPECT_EQ(programAdapter.pulseTelemetry.pulses, 0);
  EXPECT_EQ(programAdapter.runPulseTelemetry.pulses, 32);

  ChipFile blank;
  RunDevice(OpenProgramDialog() + SetAddresses(5, "0", "7", "") + "<Enter>", WithChip(blank));
  EXPECT_EQ(programAdapter.pulseTelemetry.pulses, 16 + 1);  // with the protect pulse
  EXPECT_EQ(programAdapter.pulseTelemetry.longestMicroseconds, 1000);
  EXPECT_EQ(programAdapter.pulseTelemetry.longPulses, 0);
}

}  // namespace
}  // namespace device_test
