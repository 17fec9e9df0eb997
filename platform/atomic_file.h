// A file replaced whole or not at all: the new content goes to a temporary file beside it,
// which is flushed to the disk, renamed over the file, and the folder flushed so that the
// rename itself lasts. A write cut short (a full disk, a size limit, a power cut) leaves the
// old file as it was. Everything but FolderOf makes system calls only (async-signal-safe), so
// that the crash path may call it from a signal handler.
#pragma once
#include <cstddef>
#include <string>

// The folder that holds `path` ("." for a bare name, "/" for a name in the root).
std::string FolderOf(const std::string& path);

// The temporary file beside `path` that a process writes before it replaces `path`: the
// process id keeps two writers apart.
std::string TemporaryNameOf(const std::string& path);

// Flushes the temporary file `handle` (open for writing, at `temporary`), closes it and
// renames it over `path`, then flushes `folder` (best effort: the rename is done either way).
// 0, or the errno of the step that failed; the temporary file is then removed and `path`
// unchanged. The handle is closed in every case.
int CommitTemporaryFile(int handle, const char* temporary, const char* path, const char* folder);

// Writes `size` bytes of `data` as the whole new content of `path` through `temporary`
// (created, or truncated, with the permissions `path` has, 0666 less the umask when it is
// new). 0, or the errno of the step that failed, `path` then unchanged.
int WriteFileAtomically(const char* path, const char* temporary, const char* folder,
                        const void* data, size_t size);
