// Table-driven menus: the bar on screen row 3 and pull-downs hanging below it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "state/settings.h"

// A pull-down's item; its label may be rewritten while the program runs.
struct MenuItem {
  uint16_t pos = 0;   // window row of the label
  std::string label;  // at most 40 characters
  bool operator==(const MenuItem&) const = default;
};

// A bar's item: its label never changes, so a bar's table is a constant.
struct BarItem {
  uint16_t pos = 0;          // screen column of the label
  std::string_view label;    // at most 40 characters
  bool opensAtOnce = false;  // in pulled-down mode chosen as soon as it is highlighted
};
// The bar's items 1..count; [0] stands unused so that an item's number indexes it.
struct BarRecord {
  uint16_t count = 0;  // 1..6
  std::array<BarItem, 7> items;
  constexpr const BarItem& operator[](std::size_t item) const { return items[item]; }
};

// A pull-down's items 1..count; [0] stands unused so that an item's number indexes it.
struct MenuRecord {
  uint16_t count = 0;             // 1..6
  std::array<MenuItem, 7> items;
  uint16_t remembered = 1;        // a pull-down's item highlighted last: it reopens there
  MenuItem& operator[](std::size_t item) { return items[item]; }
  const MenuItem& operator[](std::size_t item) const { return items[item]; }
  bool operator==(const MenuRecord&) const = default;
};
// Help lines 1..6; [0] unused. Constants: each views a literal or a PaddedLine.
using MenuHelp = std::array<std::string_view, 7>;

// `pulledDown`: the last pull-down was left with Left or Right, so an item that opens at
// once is chosen without a key.
void BarMenu(uint16_t& sel, uint16_t x, uint16_t y, const BarRecord& items,
             const MenuHelp& help, bool pulledDown);
// key out: 13 Enter, 27 Esc, 75 Left, 77 Right. Corners in work-area window coordinates.
void PullDownMenu(uint16_t& sel, uint8_t& key, uint16_t x1, uint16_t y1, uint16_t x2,
                  uint16_t y2, MenuRecord& items, const MenuHelp& help);

// Where a pull-down stands: its frame's corners in work-area window coordinates, and the
// screen block (block coordinates) that it and its shadow cover, saved while it is open.
struct PullDownPlace {
  uint16_t x1, y1, x2, y2;
  uint16_t blockX1, blockY1, blockX2, blockY2;
};
// What Enter on each item 1..6 runs; an empty entry is the exit item, left as Esc leaves.
// The menu's owner binds each action to the state it works on.
using MenuActions = std::array<std::function<void()>, 7>;
// A pull-down of the bar, open until it is left. The work-area window (screen columns 2-79,
// rows 5-24) is set again after each action; the covered block is restored and the
// background set to blue at the end. Gives how it was left: Esc or the exit item Stay, Left
// and Right their arrows.
BarMove OpenPullDown(const PullDownPlace& place, MenuRecord& items, const MenuHelp& help,
                     const MenuActions& actions);
