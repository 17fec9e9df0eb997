#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/pc/dos_file.h"
#include "platform/pc/dos_file_internal.h"
#include "tests/files_fixture.h"

namespace {

using namespace files_test;
namespace fs = std::filesystem;

// Starts `count` at 1 only to enter the loop; a read of 0 bytes is the end of the file. A failed
// read gives "<error>", which matches none of the expected contents.
std::string ReadAll(DosInputFile& file) {
  std::string content;
  std::array<uint8_t, DosBlockSize> block{};
  for (std::size_t count = 1; count != 0;) {
    if (DosRead(file, block, count) != 0) return "<error>";
    content.append(reinterpret_cast<const char*>(block.data()), count);
  }
  return content;
}

std::string Bytes(std::string_view text) { return std::string(text); }

// Gives the first failure's code, or 0 once the commit succeeds. A failed write is aborted before
// returning, so that no half-written file stays behind.
uint8_t CreateAndWrite(std::string_view name, std::string_view content) {
  DosOutputFile file;
  if (const uint8_t code = DosCreate(name, file); code != 0) return code;
  std::size_t count = 0;
  const auto* data = reinterpret_cast<const uint8_t*>(content.data());
  if (DosWrite(file, std::span<const uint8_t>(data, content.size()), count) != 0) {
    DosAbort(file);
    return DosWriteError;
  }
  return DosCommit(file);
}

class DosFileTest : public TempFolderTest {};

TEST_F(DosFileTest, OpenFindsNamesWhateverTheirCaseAndRefusesWhatIsNoFile) {
  fs::create_directories("Sub/deep");
  Put("data.bin", "top");
  Put("Sub/deep/x.hex", "deep");
  // The FIFO has no writer, so an ordinary blocking open for reading would hang here; the type has
  // to be found out without waiting.
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  struct Case {
    const char* name;
    uint8_t code;
    const char* content;
  };
  const Case cases[] = {
      {"DATA.BIN", 0, "top"},
      {"data.bin", 0, "top"},
      {"SUB\\DEEP\\X.HEX", 0, "deep"},
      {"sub/DEEP//x.HEX", 0, "deep"},
      {"./SUB/../DATA.BIN", 0, "top"},
      {"NONE.BIN", DosFileNotFound, nullptr},
      {"NODIR\\X.HEX", DosPathNotFound, nullptr},
      {"DATA.BIN/X", DosPathNotFound, nullptr},
      {"SUB", DosAccessDenied, nullptr},
      {"SUB\\", DosAccessDenied, nullptr},
      {"PIPE", DosAccessDenied, nullptr},       // a FIFO would block the load
      {"/DEV/ZERO", DosAccessDenied, nullptr},  // a device would never end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DosInputFile file;
    EXPECT_EQ(DosOpenRead(c.name, file), c.code);
    // The handle is non-negative exactly when the open succeeded, so a refused open must leave
    // none behind.
    EXPECT_EQ(file.handle >= 0, c.code == 0);
    if (c.content) {
      EXPECT_EQ(ReadAll(file), c.content);
    }
    DosClose(file);
  }
}

TEST_F(DosFileTest, ReadsBlocksOfAtMost512Bytes) {
  Put("long.bin", std::string(1300, 'x'));
  DosInputFile file;
  ASSERT_EQ(DosOpenRead("LONG.BIN", file), 0);
  // The block is larger than 512 bytes, so the limit seen in the counts comes from DosRead and not
  // from the caller's space: 1300 = 512 + 512 + 276, then 0 for the end.
  std::array<uint8_t, 2000> block{};
  std::vector<std::size_t> counts;
  for (std::size_t count = 1; count != 0;) {
    ASSERT_EQ(DosRead(file, block, count), 0);
    counts.push_back(count);
  }
  DosClose(file);
  EXPECT_EQ(counts, (std::vector<std::size_t>{512, 512, 276, 0}));
}

TEST_F(DosFileTest, AFailedReadIsCode100) {
  // Reading the process's own memory at offset 0 fails: nothing is mapped there.
  DosInputFile file;
  ASSERT_EQ(DosOpenRead("/PROC/SELF/MEM", file), 0);
  std::array<uint8_t, DosBlockSize> block{};
  // Starts at a non-zero value so that the check below proves a failed read sets the count to 0.
  std::size_t count = 7;
  EXPECT_EQ(DosRead(file, block, count), DosReadError);
  EXPECT_EQ(count, 0u);
  DosClose(file);
}

TEST_F(DosFileTest, ANewFileAppearsUnderItsNameOnlyWhenCommitted) {
  fs::create_directories("out");
  DosOutputFile file;
  ASSERT_EQ(DosCreate("OUT\\NEW.BIN", file), 0);
  std::size_t count = 0;
  const uint8_t bytes[] = {1, 2, 3};
  ASSERT_EQ(DosWrite(file, bytes, count), 0);
  EXPECT_EQ(count, 3u);
  // Between the write and the commit the final name must not exist yet. The listing after the
  // commit then shows that nothing but the final name remains.
  EXPECT_FALSE(Exists("out/NEW.BIN"));
  ASSERT_EQ(DosCommit(file), 0);
  // The existing folder is matched whatever its case, but a new file keeps the case it was typed
  // in.
  EXPECT_EQ(Listing("out"), "NEW.BIN ");
  EXPECT_EQ(Get("out/NEW.BIN"), Bytes("\x01\x02\x03"));
}

TEST_F(DosFileTest, AnExistingFileIsReplacedKeepingItsNameAndPermissions) {
  Put("old.bin", "previous content");
  // Mode 0640 differs from what a new file gets under the usual umask of 022 (0644), so the
  // permissions must have been carried over from the old file.
  ASSERT_EQ(chmod("old.bin", 0640), 0);
  ASSERT_EQ(CreateAndWrite("OLD.BIN", "new"), 0);
  EXPECT_EQ(Listing(), "old.bin ");
  EXPECT_EQ(Get("old.bin"), "new");
  EXPECT_EQ(fs::status("old.bin").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(DosFileTest, AnAbortedSaveLeavesTheOldFileAndNoTemporaryFile) {
  Put("keep.bin", "keep me");
  DosOutputFile file;
  ASSERT_EQ(DosCreate("KEEP.BIN", file), 0);
  std::size_t count = 0;
  const uint8_t bytes[] = {9, 9};
  ASSERT_EQ(DosWrite(file, bytes, count), 0);
  DosAbort(file);
  EXPECT_EQ(Listing(), "keep.bin ");
  EXPECT_EQ(Get("keep.bin"), "keep me");
}

TEST_F(DosFileTest, SavingThroughALinkReplacesTheFileItPointsTo) {
  fs::create_directories("real");
  Put("real/target.bin", "old");
  fs::create_symlink("real/target.bin", "link.bin");
  ASSERT_EQ(CreateAndWrite("LINK.BIN", "fresh"), 0);
  // Renaming a new file over the link itself would turn it into a plain file; the link must
  // survive and its target change.
  EXPECT_TRUE(fs::is_symlink("link.bin"));
  EXPECT_EQ(Get("real/target.bin"), "fresh");
  EXPECT_EQ(Listing("real"), "target.bin ");
}

TEST_F(DosFileTest, CreateRefusesFoldersAndMissingPaths) {
  fs::create_directories("sub");
  Put("file.bin", "x");
  DosOutputFile file;
  EXPECT_EQ(DosCreate("SUB", file), DosAccessDenied);
  EXPECT_EQ(DosCreate("NODIR/X.BIN", file), DosPathNotFound);
  EXPECT_EQ(DosCreate("FILE.BIN/X.BIN", file), DosPathNotFound);
  EXPECT_EQ(Listing(), "file.bin sub ");
  EXPECT_EQ(Listing("sub"), "");
}

TEST_F(DosFileTest, AFileTheUserMayNotWriteIsNotReplaced) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
  Put("locked.bin", "locked");
  // On POSIX, replacing a file by rename needs write permission on the folder, not on the file, so
  // the file's own mode has to be checked separately.
  ASSERT_EQ(chmod("locked.bin", 0444), 0);
  DosOutputFile file;
  EXPECT_EQ(DosCreate("LOCKED.BIN", file), DosAccessDenied);
  EXPECT_EQ(Get("locked.bin"), "locked");
}

TEST_F(DosFileTest, DevicesAreWrittenInPlace) {
  DosOutputFile file;
  // On Linux every write to /dev/full fails with "no space left", which gives a write error
  // without filling a disk.
  ASSERT_EQ(DosCreate("/DEV/FULL", file), 0);
  EXPECT_TRUE(file.inPlace);
  std::size_t count = 99;
  const uint8_t bytes[] = {1, 2, 3, 4};
  EXPECT_EQ(DosWrite(file, bytes, count), DosWriteError);
  EXPECT_EQ(count, 0u);
  DosAbort(file);
  // Aborting an in-place write must not remove the device, as it would a temporary file.
  EXPECT_EQ(fs::status("/dev/full").type(), fs::file_type::character);
  EXPECT_EQ(CreateAndWrite("/dev/null", "gone"), 0);
}

// Names as typed: the exact name first, only then one that differs in case; `~/` is home.
TEST_F(DosFileTest, TheNameAsTypedComesFirstThenAnyCase) {
  // The two names differ only in case, so this test needs a case-sensitive file system.
  Put("a.hex", "lower");
  Put("A.HEX", "upper");
  fs::create_directories("Sub");
  Put("Sub/x.bin", "deep");
  const char* home = std::getenv("HOME");
  const std::string savedHome = home != nullptr ? home : "";
  // Points HOME at the test folder so that `~/` names resolve to the files made above.
  setenv("HOME", fs::current_path().c_str(), 1);
  const std::pair<const char*, const char*> cases[] = {
      {"a.hex", "lower"}, {"A.HEX", "upper"}, {"SUB/X.BIN", "deep"},
      {"~/a.hex", "lower"}, {"~/sub/x.bin", "deep"},
  };
  for (const auto& [name, content] : cases) {
    SCOPED_TRACE(name);
    DosInputFile file;
    ASSERT_EQ(DosOpenRead(name, file), 0);
    EXPECT_EQ(ReadAll(file), content);
    DosClose(file);
  }
  ASSERT_EQ(CreateAndWrite("~/Out1.bin", "new"), 0);
  EXPECT_EQ(Get("Out1.bin"), "new");
  ASSERT_EQ(CreateAndWrite("a.hex", "replaced"), 0);
  EXPECT_EQ(Get("a.hex"), "replaced");
  EXPECT_EQ(Get("A.HEX"), "upper");
  if (home != nullptr) setenv("HOME", savedHome.c_str(), 1); else unsetenv("HOME");
  // Upper-case names sort before lower-case ones, by byte value. Both spellings of a.hex are still
  // there, so the save replaced only the exact match.
  EXPECT_EQ(Listing(), "A.HEX Out1.bin Sub a.hex ");
}

TEST_F(DosFileTest, ADanglingLinkGetsTheFileItNames) {
  fs::create_directories("real");
  fs::create_symlink("real/made.bin", "link.bin");
  fs::create_symlink("nodir/made.bin", "broken.bin");
  ASSERT_EQ(CreateAndWrite("link.bin", "made"), 0);
  EXPECT_TRUE(fs::is_symlink("link.bin"));
  EXPECT_EQ(Get("real/made.bin"), "made");
  // The link's target lies in a folder that does not exist; the save fails with the path code and
  // the link is left as it was.
  EXPECT_EQ(CreateAndWrite("broken.bin", "x"), DosPathNotFound);
  EXPECT_TRUE(fs::is_symlink("broken.bin"));
  EXPECT_EQ(Listing("real"), "made.bin ");
}

// Replacing keeps the owner and group: given to the temporary file where the system allows
// it (root), otherwise the new content is copied over the old file, which keeps its inode.
TEST_F(DosFileTest, AReplacedFileKeepsItsOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can make another user's file";
  constexpr uid_t kNobody = 65534;
  Put("theirs.bin", "before");
  ASSERT_EQ(chown("theirs.bin", kNobody, kNobody), 0);
  ASSERT_EQ(CreateAndWrite("theirs.bin", "root's"), 0);
  struct stat info {};
  ASSERT_EQ(stat("theirs.bin", &info), 0);
  EXPECT_EQ(info.st_uid, kNobody);
  EXPECT_EQ(info.st_gid, kNobody);
  EXPECT_EQ(Get("theirs.bin"), "root's");

  // Another user who may write root's file and its folder, but cannot give files away.
  Put("roots.bin", "before");
  ASSERT_EQ(chmod("roots.bin", 0666), 0);
  ASSERT_EQ(chmod(".", 0777), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group is dropped first: once the user is no longer root, setgid to another group would
    // be refused.
    const bool dropped = setgid(kNobody) == 0 && setuid(kNobody) == 0;
    // _exit skips the parent's exit handlers and buffered output in the child; the result comes
    // back only as the exit status.
    _exit(dropped && CreateAndWrite("roots.bin", "theirs, in place") == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(stat("roots.bin", &info), 0);
  // Still root's, although another user saved it: the content was copied into the existing file
  // rather than a new one put in its place.
  EXPECT_EQ(info.st_uid, 0u);
  EXPECT_EQ(info.st_gid, 0u);
  EXPECT_EQ(Get("roots.bin"), "theirs, in place");
  EXPECT_EQ(Listing(), "roots.bin theirs.bin ");
}

// The errors the load and save dialog tests meet (a missing file or folder, access denied, a
// full disk) are checked there through what the dialogs show; these are the ones no test can
// bring about on a writable disk, and the fallback.
TEST(DosFileCodes, SystemErrorsKeepTheirDosMeaning) {
  const std::pair<int, uint8_t> cases[] = {
      {EISDIR, 5}, {EROFS, 150}, {ENOMEDIUM, 152}, {EIO, 77},  // not in the table: the fallback
  };
  // The second argument is the code for errors without an entry: EISDIR gives 5 despite the 77
  // passed in, while EIO gives the 77 itself.
  for (const auto& [error, code] : cases) EXPECT_EQ(DosCodeForErrno(error, 77), code) << error;
}

}  // namespace
