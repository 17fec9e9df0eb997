// Why a file could not be created, in the system's words, for batch mode's messages: the
// DOS codes the full screen shows ("access denied", "folder not found") are too coarse to
// tell a folder, a name too long or a FIFO that no one reads from a missing folder.
#pragma once
#include <string>

// What stops `name` from being created or written, looked at afresh: "is a folder", "is a
// FIFO that no process reads", "the folder nodir does not exist", "cannot be created: File
// name too long", "cannot be created: Permission denied". Empty when nothing can be seen.
std::string OutputProblem(const std::string& name);
