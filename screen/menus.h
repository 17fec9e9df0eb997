// Table-driven menus: the bar on screen row 3 and pull-downs hanging below it.
#pragma once
#include <array>
#include <cstdint>
#include <string>

struct MenuItem {
  uint16_t pos;       // bar: screen column of the label; pull-down: window row of the label
  std::string label;  // at most 40 characters
};
// Item 0 is the header: pos = number of items (1..6); label = the bar's OpenMarks, or a
// pull-down's remembered item as one digit character.
using MenuRecord = std::array<MenuItem, 7>;
using MenuHelp = std::array<std::string, 7>;  // help lines 1..6; [0] unused

void BarMenu(uint16_t& sel, uint16_t x, uint16_t y, const MenuRecord& items,
             const MenuHelp& help, int16_t pulledDown);
// key out: 13 Enter, 27 Esc, 75 Left, 77 Right. Corners in work-area window coordinates.
void PullDownMenu(uint16_t& sel, uint8_t& key, uint16_t x1, uint16_t y1, uint16_t x2,
                  uint16_t y2, MenuRecord& items, const MenuHelp& help);
