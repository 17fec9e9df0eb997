/*
 * Plays key scripts into the Load File box and checks both what it shows and what ends up in the
 * program's data buffer. A script is joined from a lead-in, the typed names and numbers and <Snap>
 * marks; RunWithBuffer gives back the screens with their attributes, the last of them showing the
 * end of the script. Files are written before the run, since the box opens them during it, and
 * buffer.DataBuffer is looked at afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "buffer/data_buffer.h"
#include "tests/files_dialog_fixture.h"

namespace {

using namespace files_test;

class LoadDialogTest : public FileDialogTest {};

TEST_F(LoadDialogTest, TheBoxAndItsPrompts) {
  const HeadlessRun run = RunWithBuffer(ToLoad + "<Snap>x<Enter><Snap>");
  ASSERT_GE(run.screens.size(), 2u);
  const std::string& empty = run.screens[0];
  // Columns 28 to 77 are 50 cells: two corners and, on the bottom edge, the 48 bars that the loop
  // below adds.
  EXPECT_EQ(Columns(empty, 9, 28, 77),
            "╔═════════════════ LOAD FILE ════════════════════╗");
  EXPECT_EQ(Columns(empty, 13, 28, 77), "╚" + [] {
    std::string edge;
    for (int i = 0; i < 48; ++i) edge += "═";
    return edge;
  }() + "╝");
  // BoxText joins the three inner rows, 10 to 12, with a bar between them, so two bars at the end
  // mean two empty rows.
  EXPECT_EQ(BoxText(empty), " FILE NAME :||");
  EXPECT_EQ(SnapshotAttr(run.attrs[0], 46, 9), 0x3E);  // title: yellow on cyan
  EXPECT_EQ(SnapshotAttr(run.attrs[0], 30, 10), 0x7E); // first prompt: yellow on grey
  EXPECT_EQ(SnapshotAttr(run.attrs[0], 78, 10) & 0x70, 0x00);  // shadow to the right
  // No file x was put there, yet the number is asked for: a missing file is reported only after
  // both prompts are answered.
  EXPECT_EQ(BoxText(run.screens[1]), " FILE NAME :x| Offset    :|");
  EXPECT_EQ(SnapshotAttr(run.attrs[1], 30, 11), 0x7B);  // light cyan from "Offset" on
}

TEST_F(LoadDialogTest, AMissingFileIsNamedInDoubleQuotesAndTheNamePromptFollows) {
  const HeadlessRun run = RunWithBuffer(ToLoad + "nothere.hex<Enter>10<Enter>");
  EXPECT_EQ(BoxText(run.screens.back()), " File Not Found|   \"nothere.hex\"| FILE NAME :");
  // The box has scrolled, so row 12 holds the name prompt again, now in light cyan instead of the
  // yellow of its first showing.
  EXPECT_EQ(SnapshotAttr(run.attrs.back(), 30, 12), 0x7B);
}

// Other open failures stand on the line below the number prompt, without the name.
TEST_F(LoadDialogTest, AFolderIsRefusedBelowTheNumberPrompt) {
  std::filesystem::create_directory("dir");
  const HeadlessRun run = RunWithBuffer(ToLoad + "dir<Enter><Enter>");
  EXPECT_EQ(BoxText(run.screens.back()), " Offset    :| File Access Denied| FILE NAME :");
}

// The file type chosen in the Setup menu picks the reader and the number's prompt.
TEST_F(LoadDialogTest, TheFileTypeChoosesTheReaderAndThePrompt) {
  struct Case {
    const char* fileTypePresses;  // Enter on the Setup menu's file type item: H -> S -> B
    std::string content;
    const char* number;
    const char* prompt;
    int index;  // where the file's two bytes AA BB land
  };
  // The S1 record's address 0010 plus offset 100 gives 110. The binary file has no addresses, so
  // its start 7FE is the index itself and BB fills the buffer's last byte, 7FF.
  const Case cases[] = {
      {"<Enter>", "S1050010AABB00\n", "100", " Offset    :", 0x110},
      {"<Enter><Enter>", "\xAA\xBB", "7FE", " Start Address :", 0x7FE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prompt);
    Put("prog.dat", c.content);
    const std::string keys = std::string("<Enter><Left><Left><Enter><Down><Down>") +
                             c.fileTypePresses + "<Esc><Left><Left><Enter><Enter>" +
                             "prog.dat<Enter><Snap>" + c.number + "<Enter><Snap>";
    const HeadlessRun run = RunWithBuffer(keys);
    ASSERT_GE(run.screens.size(), 2u);
    EXPECT_EQ(BoxText(run.screens[0]), " FILE NAME :prog.dat|" + std::string(c.prompt) + "|");
    EXPECT_EQ(BoxText(run.screens[1]), " FILE NAME :||") << "loaded, the next name asked";
    EXPECT_EQ(buffer.DataBuffer[c.index], 0xAA);
    EXPECT_EQ(buffer.DataBuffer[c.index + 1], 0xBB);
    // The byte below the first one must still be erased, which a load starting too low would
    // break.
    EXPECT_EQ(buffer.DataBuffer[c.index - 1], ErasedByte);
  }
}

TEST_F(LoadDialogTest, EscOrAnEmptyNameClosesTheBoxAndLoadsNothing) {
  // This record would store 77 at index 0, so an erased byte there proves that Esc at the number
  // prompt stops the load before it begins.
  Put("prog.hex", ":0100000077\r\n");
  for (const char* keys : {"<Esc>", "<Enter>", "prog.hex<Enter><Esc>"}) {
    SCOPED_TRACE(keys);
    // The first snapshot is taken before Enter opens the box; equal characters and colours at the
    // end show that nothing of the box is left.
    const HeadlessRun run = RunWithBuffer(ToFileMenu.data() + std::string("<Snap><Enter>") + keys);
    ASSERT_GE(run.screens.size(), 2u);
    EXPECT_EQ(run.screens.back(), run.screens[0]) << "the File menu as it was";
    EXPECT_EQ(run.attrs.back(), run.attrs[0]);
    EXPECT_EQ(buffer.DataBuffer[0], ErasedByte);
  }
}

// The name is taken as typed: of two files that differ only in case, the one typed loads;
// a name that matches none exactly still finds one whatever its case.
TEST_F(LoadDialogTest, TheFileNamedAsTypedIsLoaded) {
  // The first two names must exist side by side, which needs a case-sensitive file system.
  Put("a.hex", ":0100000011EE\n:00000001FF\n");
  Put("A.HEX", ":0100000022DD\n:00000001FF\n");
  Put("low.hex", ":0100010033CB\n:00000001FF\n");
  const std::pair<const char*, std::pair<int, uint8_t>> cases[] = {
      {"a.hex", {0, 0x11}}, {"A.HEX", {0, 0x22}}, {"LOW.HEX", {1, 0x33}}};
  for (const auto& [name, stored] : cases) {
    SCOPED_TRACE(name);
    // The second Enter leaves the number empty, which counts as offset 0.
    RunWithBuffer(ToLoad + name + "<Enter><Enter>");
    EXPECT_EQ(buffer.DataBuffer[stored.first], stored.second);
  }
}

TEST_F(LoadDialogTest, SeveralFilesMergeInOneVisit) {
  Put("low.hex", ":020000001122CB\n:00000001FF\n");
  Put("high.hex", ":02000000334497\n:00000001FF\n");
  const HeadlessRun run =
      RunWithBuffer(ToLoad + "low.hex<Enter><Enter><Snap>HIGH.HEX<Enter>7FE<Enter><Snap>");
  ASSERT_GE(run.screens.size(), 3u);
  EXPECT_EQ(BoxText(run.screens[1]), " FILE NAME :||") << "cleared for the next file";
  EXPECT_EQ(buffer.DataBuffer[0x000], 0x11);
  EXPECT_EQ(buffer.DataBuffer[0x001], 0x22);
  // The record in high.hex has address 0000; offset 7FE moves its two bytes to 7FE and 7FF, the
  // end of the buffer.
  EXPECT_EQ(buffer.DataBuffer[0x7FE], 0x33);
  EXPECT_EQ(buffer.DataBuffer[0x7FF], 0x44);
  EXPECT_EQ(buffer.DataBuffer[0x002], ErasedByte);
}

TEST_F(LoadDialogTest, AStoppedLoadPausesAndKeepsWhatItStored) {
  // The second line stops the load, so the first record's 77 stays at 10 and the third record's 88
  // never reaches 11.
  Put("bad.hex", ":0100100077\r\nnot a record\r\n:0100110088\r\n");
  const std::string keys = ToLoad + "bad.hex<Enter><Enter><Snap>";
  const HeadlessRun pause = RunWithBuffer(keys);
  EXPECT_EQ(BoxText(pause.screens[0]),
            " Loading...Invalid file type|| Strike any key...");
  EXPECT_EQ(buffer.DataBuffer[0x10], 0x77);
  EXPECT_EQ(buffer.DataBuffer[0x11], ErasedByte);

  // The pause uses up the key that ends it: x does not turn up in the new name prompt.
  const HeadlessRun next = RunWithBuffer(keys + "x");
  EXPECT_EQ(BoxText(next.screens.back()), " FILE NAME :||");

  // Esc at the pause closes the whole box instead of asking for another name.
  const HeadlessRun closed = RunWithBuffer(std::string(ToFileMenu) + "<Snap><Enter>bad.hex<Enter><Enter><Esc>");
  EXPECT_EQ(closed.screens.back(), closed.screens[0]);
  EXPECT_EQ(buffer.DataBuffer[0x10], 0x77);
}

}  // namespace
