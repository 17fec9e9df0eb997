// Program and Auto Program on the simulated chip: the result rows of the dialog, the bells,
// and what the chip holds afterwards.
#include <gtest/gtest.h>

#include <ostream>

#include "adapter/pulse_telemetry.h"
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

// A 1024-byte chip under the Z86E08's range 0000-07FF: its address counter wraps, so the
// 00h bytes of the buffer's upper half program over the 5Ah of the lower half (each reads
// back as programmed) and the verify finds 00h at device address 0.
const std::vector<Fill> LowerHalf5A = {{"0", "3FF", "5A"}, {"400", "7FF", "00"}};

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
                    NoOptions, LowerHalf5A},
        ProgramCase{"AutoProgramVerifyError", BlankImage(1024), {}, "<Up><Enter>",
                    {" Blank check Ok...", " Programming Ok...", " Verify error at 0000", ""}, 1,
                    Image(1024, 0), NoOptions, LowerHalf5A}),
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

// Program and Auto Program each count their own pulses from their start; the run's figures
// count them all.
TEST(DeviceProgram, EachProgramCountsItsOwnPulses) {
  // Program 0000-000F (two pulses a byte), then Auto Program 0000-0007, which stops at the
  // blank check: the chip is no longer blank.
  ChipFile used;
  RunDevice(OpenProgramDialog() + SetAddresses(5, "0", "F", "") + "<Down><Enter>x" +
                SetAddresses(5, "0", "7", "") + "<Enter>",
            WithChip(used));
  EXPECT_EQ(pulseTelemetry.pulses, 0);
  EXPECT_EQ(runPulseTelemetry.pulses, 32);

  ChipFile blank;
  RunDevice(OpenProgramDialog() + SetAddresses(5, "0", "7", "") + "<Enter>", WithChip(blank));
  EXPECT_EQ(pulseTelemetry.pulses, 16 + 1);  // with the protect pulse
  EXPECT_EQ(pulseTelemetry.longestMicroseconds, 1000);
  EXPECT_EQ(pulseTelemetry.longPulses, 0);
}

}  // namespace
}  // namespace device_test
