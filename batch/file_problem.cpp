#include "batch/file_problem.h"

#include "platform/pc/dos_file.h"

std::string FileProblemText(uint8_t code) {
  switch (code) {
    case DosFileNotFound: return "file not found";
    case DosPathNotFound: return "folder not found";
    case 4: return "too many open files";
    case DosAccessDenied: return "access denied";
    case DosReadError: return "read error";
    case DosWriteError: return "disk full or write error";
    case DosWriteProtected: return "the disk is write-protected";
    case DosDriveNotReady: return "the drive is not ready";
    default: return "DOS error " + std::to_string(code);
  }
}
