// DOS-style files: the only way the program reaches the file system. Every operation reports
// a DOS error code (0 when it went well) from the one mapping table of dos_file_codes.cpp.
//
// Names are taken as the user typed them. `\` separates folders as well as `/`, and a
// leading `~/` is the user's home folder. The name as typed is tried first; only a
// component that does not exist so is looked up without regard to case (so a name typed in
// capitals still finds a lower-case file). A new file is created under the name as typed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The codes the dialogs act on; the full list of messages is IoErrorMessage's.
inline constexpr uint8_t DosFileNotFound = 2;
inline constexpr uint8_t DosPathNotFound = 3;
inline constexpr uint8_t DosAccessDenied = 5;
inline constexpr uint8_t DosReadError = 100;
inline constexpr uint8_t DosWriteError = 101;
inline constexpr uint8_t DosWriteProtected = 150;  // read-only file system
inline constexpr uint8_t DosDriveNotReady = 152;   // no medium, device not ready

inline constexpr std::size_t DosBlockSize = 512;  // largest block one read or write moves

// A file open for reading. Closed when `handle` is -1.
struct DosInputFile {
  int handle = -1;
};

// Opens an existing regular file for reading. A folder, FIFO or device is refused with 5
// before anything is read from it (it could block or never end).
uint8_t DosOpenRead(std::string_view name, DosInputFile& file);
// Reads up to block.size() (at most DosBlockSize) bytes; `count` is what was read, 0 at the
// end of the file. Any failure is 100 with count 0.
uint8_t DosRead(DosInputFile& file, std::span<uint8_t> block, std::size_t& count);
void DosClose(DosInputFile& file);

// A file being created or truncated. A regular file (new or old) is written to a temporary
// file in the same folder that replaces the target only at DosCommit, so a failed save never
// loses the file that was there; a replaced file keeps its permissions, and its owner and
// group: where the system will not give the temporary file to the target's owner, the
// commit copies the content, written in full by then, over the target itself. A target that
// exists and is not a regular file (a device such as /dev/full) is written in place. A
// dangling symbolic link gets the file it names.
struct DosOutputFile {
  int handle = -1;
  bool inPlace = false;
  bool copyInPlace = false;  // the commit copies over the target instead of renaming
  std::string tempPath;    // the temporary file; empty when writing in place
  std::string targetPath;  // the file the temporary one replaces
};

// Creates or truncates `name`. A folder is refused with 5; a missing folder on the way is 3.
uint8_t DosCreate(std::string_view name, DosOutputFile& file);
// Writes up to data.size() (at most DosBlockSize) bytes; `count` is what was written. A
// failure (disk full, I/O error) is 101 with count below data.size().
uint8_t DosWrite(DosOutputFile& file, std::span<const uint8_t> data, std::size_t& count);
// Flushes the bytes to the disk and puts the file in place of the target; closes the file.
// On a failure (101 or the mapped code) the temporary file is removed and the target stays.
uint8_t DosCommit(DosOutputFile& file);
// Gives up: closes the file and removes the temporary file; the target is untouched.
void DosAbort(DosOutputFile& file);

// True when `name` is an existing folder (found as DosOpenRead finds names).
bool DosIsFolder(std::string_view name);
// True when `name` exists and is neither a regular file nor a folder (a device, a FIFO, a
// socket), links followed.
bool DosIsSpecialFile(std::string_view name);
