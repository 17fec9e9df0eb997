#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "buffer/data_buffer.h"
#include "tests/files_dialog_fixture.h"

namespace {

using namespace files_test;

uint8_t Pattern(int index) { return static_cast<uint8_t>(index * 7 + index / 256); }

std::string PatternBytes(int from, int to) {
  std::string bytes;
  for (int i = from; i <= to; ++i) bytes += static_cast<char>(Pattern(i));
  return bytes;
}

class SaveDialogTest : public FileDialogTest {};

TEST_F(SaveDialogTest, TheRangeIsWrittenAsRawBytes) {
  struct Case {
    const char* start;
    const char* end;
    int from, to;
  };
  const Case cases[] = {
      {"0", "7ff", 0x000, 0x7FF},  // four blocks of 512
      {"10", "10", 0x010, 0x010},
      {"100", "2FF", 0x100, 0x2FF},
      {"7f0", "", 0x7F0, 0x7FF},   // an empty end is 0: refused, then retyped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << "-" << c.end);
    std::string keys = ToSaveAfterSnap + c.start + "<Enter>" + c.end + "<Enter>";
    if (*c.end == '\0') keys.append("x").append(c.start).append("<Enter>7FF<Enter>");
    const HeadlessRun run = RunWithBuffer(keys + "image.bin<Enter>", Pattern);
    EXPECT_EQ(Get("image.bin"), PatternBytes(c.from, c.to));
    EXPECT_EQ(Listing(), "image.bin ") << "created under the name as typed";
    EXPECT_EQ(run.screens.back(), run.screens[0]) << "back in the File menu";
    std::filesystem::remove("image.bin");
  }
}

TEST_F(SaveDialogTest, TheBoxAndItsFields) {
  const HeadlessRun run = RunWithBuffer(ToSave + "<Snap>0<Enter>f<Enter><Snap>");
  ASSERT_GE(run.screens.size(), 2u);
  EXPECT_EQ(Columns(run.screens[0], 9, 28, 77),
            "╔═════════════════ SAVE to FILE  ════════════════╗");
  EXPECT_EQ(BoxText(run.screens[0]), " Start Address :| End Address   :|");
  EXPECT_EQ(SnapshotAttr(run.attrs[0], 30, 10), 0x7B);
  EXPECT_EQ(BoxText(run.screens[1]), " Start Address :   0| End Address   :   f| FILE NAME :");
  EXPECT_EQ(SnapshotAttr(run.attrs[1], 48, 10), 0x7F);  // the typed digits in white
  EXPECT_EQ(SnapshotAttr(run.attrs[1], 30, 12), 0x7E);  // the name prompt in yellow
}

TEST_F(SaveDialogTest, ARangeBeyondTheBufferOrBackwardsIsRefused) {
  for (const char* range : {"20<Enter>10<Enter>", "100<Enter>800<Enter>", "800<Enter>900<Enter>"}) {
    SCOPED_TRACE(range);
    const HeadlessRun run = RunWithBuffer(ToSaveAfterSnap + range + "<Snap><Esc>", Pattern);
    ASSERT_GE(run.screens.size(), 2u);
    ASSERT_EQ(run.screens.size(), 3u);
    EXPECT_EQ(Columns(run.screens[1], 12, 29, 58), " Range error press any key... ");
    EXPECT_EQ(DialogBells(run), 3);
    EXPECT_EQ(Listing(), "");
    EXPECT_EQ(run.screens.back(), run.screens[0]) << "Esc closed the box";
  }
}

TEST_F(SaveDialogTest, EscAtAnyFieldOrAnEmptyNameCreatesNoFile) {
  for (const char* keys : {"<Esc>", "0<Enter><Esc>", "0<Enter>f<Enter><Esc>",
                           "0<Enter>f<Enter><Enter>"}) {
    SCOPED_TRACE(keys);
    const HeadlessRun run =
        RunWithBuffer(ToSaveAfterSnap + keys);
    ASSERT_GE(run.screens.size(), 2u);
    EXPECT_EQ(run.screens.back(), run.screens[0]) << "the File menu as it was";
    EXPECT_EQ(Listing(), "");
  }
}

TEST_F(SaveDialogTest, AnExistingFileIsOverwrittenOnlyWithY) {
  const std::string keys = ToSave + "0<Enter>3<Enter>old.bin<Enter><Snap><Esc>q";
  Put("old.bin", "keep this");
  const HeadlessRun refused = RunWithBuffer(keys + "n", Pattern);
  EXPECT_EQ(BoxText(refused.screens[0]), " \"old.bin\" is exist Over write Y/N :||");
  EXPECT_EQ(DialogBells(refused), 2) << "Esc and q ring the bell";
  EXPECT_EQ(Get("old.bin"), "keep this");
  EXPECT_EQ(Listing(), "old.bin ");

  RunWithBuffer(keys + "y", Pattern);
  EXPECT_EQ(Get("old.bin"), PatternBytes(0, 3));
  EXPECT_EQ(Listing(), "old.bin ");
}

TEST_F(SaveDialogTest, ADiskFullDeviceGivesTheMessageAndTouchesNothingElse) {
  const HeadlessRun run =
      RunWithBuffer(ToSave + "0<Enter>7ff<Enter>/dev/full<Enter>y<Snap>", Pattern);
  ASSERT_GE(run.screens.size(), 1u);
  EXPECT_EQ(BoxText(run.screens[0]),
            " Writing.../dev/full|  Write Error or Disk Full|  Strike any key...");
  EXPECT_EQ(DialogBells(run), 1);
  EXPECT_EQ(std::filesystem::status("/dev/full").type(), std::filesystem::file_type::character);
  for (const auto& entry : std::filesystem::directory_iterator("/dev"))
    EXPECT_EQ(entry.path().filename().string().find("FULL"), std::string::npos);
  EXPECT_EQ(Listing(), "");
}

// A FIFO that no one reads cannot be opened for writing: the drive-not-ready pause, from
// which a key tries again from the open (so the question comes again) and Esc leaves.
TEST_F(SaveDialogTest, ADeviceNotReadyPausesThenRetriesOrLeavesOnEsc) {
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  const std::string keys = ToSaveAfterSnap + "0<Enter>3<Enter>pipe<Enter>y<Snap>";
  const HeadlessRun retried = RunWithBuffer(keys + "x<Snap>n", Pattern);
  ASSERT_EQ(retried.screens.size(), 4u);
  EXPECT_EQ(BoxText(retried.screens[1]), " Drive Not Read| Stricke any key when ready...|");
  EXPECT_EQ(BoxText(retried.screens[2]), " \"pipe\" is exist Over write Y/N :||");
  EXPECT_EQ(retried.screens.back(), retried.screens[0]);

  const HeadlessRun left = RunWithBuffer(keys + "<Esc>", Pattern);
  EXPECT_EQ(left.screens.back(), left.screens[0]);
  EXPECT_EQ(DialogBells(left), 0);
  EXPECT_EQ(Listing(), "pipe ");
  EXPECT_EQ(std::filesystem::status("pipe").type(), std::filesystem::file_type::fifo);
}

// Where no file can be made the open keeps saying "not found": without a pause the dialog
// would create, fail and open again for ever without reading a key.
TEST_F(SaveDialogTest, ACreateThatFailsAfterNotFoundPausesAndEscCloses) {
  const HeadlessRun run = RunWithBuffer(
      ToSaveAfterSnap + "0<Enter>3<Enter>/proc/z8.bin<Enter><Snap>x<Snap><Esc>", Pattern);
  ASSERT_EQ(run.screens.size(), 4u);
  for (int i : {1, 2})
    EXPECT_EQ(BoxText(run.screens[i]), " Path Not Found| Strike any key when ready...|") << i;
  EXPECT_EQ(run.screens.back(), run.screens[0]) << "Esc closed the box";
  EXPECT_EQ(DialogBells(run), 0);
}

// A folder, or a folder on the way that is missing, is named below the name prompt, which
// asks again; no question about overwriting comes.
TEST_F(SaveDialogTest, AFolderOrAMissingFolderAsksForTheNameAgain) {
  std::filesystem::create_directory("dir");
  const struct {
    const char* name;
    const char* shown;
  } cases[] = {{"dir", " File Access Denied| FILE NAME :|"},
               {"nodir/x.bin", " Path Not Found| FILE NAME :|"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HeadlessRun run = RunWithBuffer(
        ToSave + "0<Enter>3<Enter>" + c.name + "<Enter><Snap>saved.bin<Enter>", Pattern);
    ASSERT_GE(run.screens.size(), 1u);
    EXPECT_EQ(BoxText(run.screens[0]), c.shown);
    EXPECT_EQ(Get("saved.bin"), PatternBytes(0, 3));
    EXPECT_EQ(Listing(), "dir saved.bin ");
    EXPECT_EQ(Listing("dir"), "");
    std::filesystem::remove("saved.bin");
  }
}

// A rename the system refuses at the end (over an append-only file) is named by its reason,
// not taken for a full disk; the file stays as it was.
TEST_F(SaveDialogTest, ARefusedReplacementShowsTheAccessMessage) {
  Put("kept.bin", "kept");
  if (std::system("chattr +a kept.bin 2>/dev/null") != 0)
    GTEST_SKIP() << "the file system cannot mark a file append-only here";
  const HeadlessRun run =
      RunWithBuffer(ToSave + "0<Enter>3<Enter>kept.bin<Enter>y<Snap>", Pattern);
  std::system("chattr -a kept.bin 2>/dev/null");
  ASSERT_GE(run.screens.size(), 1u);
  EXPECT_EQ(BoxText(run.screens[0]), " Writing...kept.bin| File Access Denied|  Strike any key...");
  EXPECT_EQ(Get("kept.bin"), "kept");
  EXPECT_EQ(Listing(), "kept.bin ");
}

// A failure after the overwrite question was answered Y stands until a key is read; only
// then is the question asked again.
TEST_F(SaveDialogTest, AFailureAfterYesWaitsForAKey) {
  std::vector<std::string> names = {"/proc/version"};  // no file can be made beside it
  Put("fixed.bin", "fixed");
  if (std::system("chattr +i fixed.bin 2>/dev/null") == 0) names.push_back("fixed.bin");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const HeadlessRun run = RunWithBuffer(
        ToSaveAfterSnap + "0<Enter>3<Enter>" + name + "<Enter>y<Snap>x<Snap>n", Pattern);
    ASSERT_EQ(run.screens.size(), 4u);
    const std::string failed = BoxText(run.screens[1]);
    EXPECT_NE(failed.find("| Strike any key when ready..."), std::string::npos) << failed;
    EXPECT_TRUE(failed.starts_with(" File Access Denied|") || failed.starts_with(" Path Not Found|"))
        << failed;
    EXPECT_EQ(BoxText(run.screens[2]), " \"" + name + "\" is exist Over write Y/N :||");
    EXPECT_EQ(run.screens.back(), run.screens[0]);
  }
  std::system("chattr -i fixed.bin 2>/dev/null");
  EXPECT_EQ(Get("fixed.bin"), "fixed");
}

}  // namespace
