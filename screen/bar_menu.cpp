// The menu bar: labels on one row, Left and Right move the highlight (wrapping), Enter
// chooses. In pulled-down mode an item with an open mark is chosen as soon as it is
// highlighted, without a key.
#include <cstdint>
#include <string>

#include "platform/pc/console.h"
#include "screen/key_codes.h"
#include "screen/menus.h"
#include "screen/primitives.h"
#include "screen/text_colours.h"

namespace {

constexpr int HelpColumn = 3, HelpRow = 24, BarHelpWidth = 76;

void WriteBarLabel(const BarItem& item, uint16_t y) {
  GotoXY(item.pos, y);
  WriteText(item.label);
}

}  // namespace

void BarMenu(uint16_t& sel, uint16_t x, uint16_t y, const BarRecord& items,
             const MenuHelp& help, bool pulledDown) {
  const uint16_t count = items.count;
  if (sel < 1 || sel > count) sel = 1;  // never highlight the header
  CursorOff();
  const uint8_t savedAttr = GetTextAttr();

  GotoXY(x, y);
  SetTextBackground(LightGrey);
  ClearToLineEnd();
  SetTextColor(Black);
  for (uint16_t i = 1; i <= count; ++i) WriteBarLabel(items[i], y);

  uint8_t ch = 0;
  do {
    SetTextColor(White);
    SetTextBackground(Green);
    WriteBarLabel(items[sel], y);

    GotoXY(HelpColumn, HelpRow);
    SetTextColor(Yellow);
    SetTextBackground(LightGrey);
    WriteText(std::string(BarHelpWidth, ' '));
    GotoXY(HelpColumn, HelpRow);

    uint16_t code = 0;
    if (pulledDown && items[sel].opensAtOnce) {
      ch = EnterKey;
    } else {
      WriteText(help[sel]);
      code = GetKey(ch);
    }

    if (ch != EnterKey) {
      SetTextColor(Black);
      SetTextBackground(LightGrey);
      WriteBarLabel(items[sel], y);
    }
    if (ch == 0 && code == ScanLeft) sel = sel == 1 ? count : sel - 1;
    if (ch == 0 && code == ScanRight) sel = sel == count ? 1 : sel + 1;
  } while (ch != EnterKey);

  CursorOn();
  SetTextAttr(savedAttr);
}
