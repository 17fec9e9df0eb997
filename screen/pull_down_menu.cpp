// A pull-down: framed items with a drop shadow below the bar. Up and Down move the
// highlight (wrapping); Enter, Esc, Left and Right end it. The item highlighted last is kept
// in the record, so the menu reopens on it.
#include <cstdint>

#include "platform/pc/console.h"
#include "screen/key_codes.h"
#include "screen/menus.h"
#include "screen/primitives.h"
#include "screen/text_colours.h"

namespace {

// Help line start in work-area window coordinates (screen column 3, row 24).
constexpr int HelpColumn = 2, HelpRow = 20;

// With 5 items, a remembered 0 or 6 gives 1.
uint16_t RememberedItem(const MenuRecord& items) {
  return items.remembered >= 1 && items.remembered <= items.count ? items.remembered : 1;
}

}  // namespace

// Each pass draws the selected item in white on red with its help line, waits for one key and,
// unless that key is Enter or Esc, repaints the item in black on grey before `sel` moves. On
// return `key` is Enter, Esc or the scan code of Left or Right.
void PullDownMenu(uint16_t& sel, uint8_t& key, uint16_t x1, uint16_t y1, uint16_t x2,
                  uint16_t y2, MenuRecord& items, const MenuHelp& help) {
  const uint8_t savedAttr = GetTextAttr();
  const uint16_t count = items.count;
  sel = RememberedItem(items);

  SetTextBackground(LightGrey);
  // Window coordinates become block coordinates here: with the window at screen column 2, row 5,
  // window cell (1, 1) is block x 1, y 5, so only the rows need the 4.
  PaintBlock(x1, y1 + 4, x2, y2 + 4, LightGrey);
  ShadeBlock(x1 + 1, y1 + 5, x2 + 2, y2 + 5, Black);
  SetTextColor(White);
  DrawFrame(x1, y1, x2, y2);
  SetTextColor(Black);
  for (uint16_t i = 1; i <= count; ++i) {
    GotoXY(x1 + 1, items[i].pos);
    WriteText(items[i].label);
  }
  CursorOff();

  bool done = false;
  do {
    SetTextColor(White);
    SetTextBackground(Red);
    GotoXY(x1 + 1, items[sel].pos);
    WriteText(items[sel].label);

    SetTextColor(Yellow);
    SetTextBackground(LightGrey);
    GotoXY(HelpColumn, HelpRow);
    WriteText(help[sel]);

    uint8_t ch = 0;
    const uint16_t code = GetKey(ch);
    key = ch;
    if (ch != EnterKey && ch != EscKey) {
      SetTextColor(Black);
      SetTextBackground(LightGrey);
      GotoXY(x1 + 1, items[sel].pos);
      WriteText(items[sel].label);
    }
    if (ch == 0) {
      if (code == ScanUp) sel = sel == 1 ? count : sel - 1;
      if (code == ScanDown) sel = sel == count ? 1 : sel + 1;
      // Both arrows arrive with ch = 0, so the scan code goes into `key` to let the caller tell
      // them apart.
      if (code == ScanLeft || code == ScanRight) key = static_cast<uint8_t>(code);
    }
    items.remembered = sel;
    done = ch == EnterKey || ch == EscKey ||
           (ch == 0 && (code == ScanLeft || code == ScanRight));
  } while (!done);

  CursorOn();
  SetTextAttr(savedAttr);
}

BarMove OpenPullDown(const PullDownPlace& place, MenuRecord& items, const MenuHelp& help,
                     const MenuActions& actions) {
  SaveArea area;
  SaveRegion(place.blockX1, place.blockY1, place.blockX2, place.blockY2, area);
  uint16_t sel = 1;
  uint8_t key = 0;
  do {
    PullDownMenu(sel, key, place.x1, place.y1, place.x2, place.y2, items, help);
    if (key == EnterKey) {
      if (!actions[sel]) key = EscKey;
      else actions[sel]();
    }
    SetWindow(2, 5, 79, 24);
  } while (key == EnterKey);
  RestoreRegion(place.blockX1, place.blockY1, place.blockX2, place.blockY2, area);
  SetTextBackground(Blue);
  return key == ScanLeft ? BarMove::Left : key == ScanRight ? BarMove::Right : BarMove::Stay;
}
