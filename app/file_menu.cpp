#include "app/file_menu.h"

#include <cstdint>

#include "app/app_context.h"
#include "app/dos_shell.h"
#include "buffer/fill_dialog.h"
#include "buffer/load_dialog.h"
#include "buffer/save_dialog.h"
#include "screen/menus.h"

constexpr MenuHelp FileMenuHelp = {
    "",
    " : Load file from disk to buffer  ",
    " : Save data from buffer to disk  ",
    " : Fill range of memory with byte ",
    " : Shell to DOS                   ",
    " : Return to main menu            ",
    "",
};

BarMove FileMenu(AppContext& context) {
  const MenuActions actions = {
      nullptr,
      [&context] { LoadDialog(context.buffer, context.loading, context.settings); },
      [&context] { SaveDialog(context.buffer); },
      [&context] { FillDialog(context.buffer); },
      DosShell,
  };
  // The menu with its shadow: screen columns 17 to 33, rows 5 to 12.
  return OpenPullDown({16, 1, 27, 7, 16, 5, 32, 12}, context.fileMenu.FileMenuItems,
                      FileMenuHelp, actions);
}
