#include "app/file_menu.h"

#include <cstdint>

#include "app/dos_shell.h"
#include "buffer/fill_dialog.h"
#include "buffer/load_dialog.h"
#include "buffer/save_dialog.h"
#include "platform/console.h"
#include "screen/key_codes.h"
#include "screen/primitives.h"
#include "screen/text_colours.h"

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

// Enter on item `sel`; Exit turns the key into Esc.
void RunFileMenuItem(uint16_t sel, uint8_t& key) {
  switch (sel) {
    case 1: LoadDialog(); break;
    case 2: SaveDialog(); break;
    case 3: FillDialog(); break;
    case 4: DosShell(); break;
    default: key = EscKey; break;
  }
}

}  // namespace

void FileMenu(int16_t& move) {
  // The menu with its shadow: screen columns 17 to 33, rows 5 to 12.
  SaveArea area;
  SaveRegion(16, 5, 32, 12, area);
  uint16_t sel = 1;
  uint8_t key = 0;
  do {
    PullDownMenu(sel, key, 16, 1, 27, 7, fileMenu.FileMenuItems, FileMenuHelp);
    if (key == EnterKey) RunFileMenuItem(sel, key);
    SetWindow(2, 5, 79, 24);
  } while (key != EscKey && key != ScanLeft && key != ScanRight);
  move = key == ScanLeft ? -1 : key == ScanRight ? 1 : 0;
  RestoreRegion(16, 5, 32, 12, area);
  SetTextBackground(Blue);
}
