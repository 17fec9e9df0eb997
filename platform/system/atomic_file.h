// A file replaced whole or not at all: the new content goes to a temporary file beside it,
// which is flushed to the disk, renamed over the file, and the folder flushed so that the
// rename itself lasts. A write cut short (a full disk, a size limit, a power cut) leaves the
// old file as it was. Everything but FolderOf makes system calls only (async-signal-safe), so
// that the crash path may call it from a signal handler.
//
// The folder may be shared with other users (a sticky or a group folder): the temporary's
// name cannot be foreseen and it is made exclusively, never through a link, so no file, FIFO
// or link put there by another user is ever opened in its place. A file that the writer may
// not give its owner and group (another member's file in a group folder) is written in place
// instead, so that it keeps them; a replaced file keeps its permissions.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>

// The folder that holds `path` ("." for a bare name, "/" for a name in the root).
std::string FolderOf(const std::string& path);

// `path` with every symbolic link resolved, where it leads to an existing file; else `path`
// as given. A file reached through a link is written where the link points, the link kept.
std::string ResolvedPath(const std::string& path);

// Room for the name of a temporary file: a path of the system's longest and its suffix.
inline constexpr size_t TemporaryNameSize = 4096 + 32;

// Creates a new file beside `path` named ".NAME.z8tmp-" and 16 random hexadecimal digits,
// open for reading and writing, with `mode` less the umask. The handle, its name in `name`;
// or -1 with errno set (a name too long is ENAMETOOLONG).
int CreateTemporaryBeside(const char* path, mode_t mode, char (&name)[TemporaryNameSize]);

// Flushes the temporary file `handle` (open for writing, at `temporary`), closes it and
// renames it over `path`, then flushes `folder` (best effort: the rename is done either way).
// 0, or the errno of the step that failed; the temporary file is then removed and `path`
// unchanged. The handle is closed in every case.
int CommitTemporaryFile(int handle, const char* temporary, const char* path, const char* folder);

// Writes `size` bytes of `data` as the whole new content of `path`. A new file gets 0666
// less the umask; an existing one keeps its permissions, and its owner and group: renamed
// over where the writer can give the new file both, else written in place (the old content
// overwritten, then cut to the new length). 0, or the errno of the step that failed; `path`
// then unchanged, except that a write in place may have been cut short (an I/O error).
int WriteFileAtomically(const char* path, const void* data, size_t size);

// Whether WriteFileAtomically could begin on `path` now: its temporary can be made and,
// where it would write in place, the file opened for writing. 0, or the errno that stops it.
// Nothing is changed.
int CheckReplaceable(const char* path);
