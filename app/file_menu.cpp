/*
 * Supplies the File pull-down's help lines and actions and opens it through OpenPullDown, whose
 * result goes back to the main loop.
 */
#include "app/file_menu.h"

#include <cstdint>

#include "app/dos_shell.h"
#include "buffer/fill_dialog.h"
#include "buffer/load_dialog.h"
#include "buffer/save_dialog.h"
#include "screen/menus.h"

const MenuHelp FileMenuHelp = {
    "",
    " : Load file from disk to buffer  ",
    " : Save data from buffer to disk  ",
    " : Fill range of memory with byte ",
    " : Shell to DOS                   ",
    " : Return to main menu            ",
    "",
};

namespace {

// Slot n serves menu item n, so slot 0 is null; Exit, item 5, gets no action here.
constexpr MenuActions FileMenuActions = {nullptr, LoadDialog, SaveDialog, FillDialog, DosShell};

}  // namespace

BarMove FileMenu() {
  // The menu with its shadow: screen columns 17 to 33, rows 5 to 12.
  return OpenPullDown({16, 1, 27, 7, 16, 5, 32, 12}, fileMenu.FileMenuItems, FileMenuHelp,
                      FileMenuActions);
}
