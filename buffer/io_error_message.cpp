#include "buffer/io_error_message.h"

#include <array>
#include <string_view>

#include "platform/pc/console.h"

namespace {

// The table's size is written out, so it must change with the entries: a size too large would add
// entries of code 0 with an empty message.
struct IoErrorText {
  uint16_t code;
  std::string_view message;
};

// Every message begins with a blank; the spellings are the program's own.
constexpr std::array<IoErrorText, 31> IoErrorTexts{{
    {1, " Invalid Function Number"},
    {2, " File Not Found"},
    {3, " Path Not Found"},
    {4, " Too Many Open Files"},
    {5, " File Access Denied"},
    {6, " Invalid File Handle"},
    {12, " Invalid Acces Code"},
    {15, " Invalid Drive Number"},
    {16, " Cannot Remove Current Directory"},
    {17, " Cannot Rename Across Drive"},
    {100, " Disk Read Error"},
    {101, " Disk Write Error"},
    {102, " File Not Assigned"},
    {103, " File Not Open"},
    {104, " File Not Open For Input"},
    {105, " File Not Open For Output"},
    {106, " Invalid Numeric Format"},
    {150, " Disk Is Write Protected"},
    {151, " Unknow Unit"},
    {152, " Drive Not Read"},
    {153, " Unknow Command"},
    {154, " CRC Error"},
    {155, " Bad Drive Request Structure Length"},
    {156, " Disk Seek Error"},
    {157, " Unknow Media Type"},
    {158, " Sector Not Found"},
    {159, " Printer Out Of Paper"},
    {160, " Device Write Fault"},
    {161, " Device Read Fault"},
    {162, " Hardware Failure"},
    {255, " Writing KV640 error..."},
}};

}  // namespace

// The codes have gaps, so they are searched for, not used as an index. An unknown code does not
// end the line either.
void IoErrorMessage(uint16_t code) {
  for (const IoErrorText& entry : IoErrorTexts) {
    if (entry.code != code) continue;
    WriteText(entry.message);
    WriteLineEnd();
    return;
  }
}
