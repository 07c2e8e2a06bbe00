// The spoken option menu: a scrolling list of options in a rectangle of the console, one per
// row, the current one in yellow. Every change of the current option is spoken (its own
// recording when there is one, otherwise the synthesizer); the right arrow spells it. One
// menu at a time: MenuStart, MenuAddOption for each option, then one MenuSelect.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace ui {

struct TOpcoes {
  int32_t number = 0;  // position in the menu, 1 for the first option
  std::string key;     // recorded message that says the option; may be empty
  std::string text;    // shown and spoken
};

// Text of the option chosen by the latest MenuSelect; empty when nothing was chosen.
extern std::string MenuLastChoice;

// Begins a new, empty menu whose first row is at (column, row), showing width characters
// of each option. A row below 1 becomes 1.
void MenuStart(int column, int row, int width);
void MenuAddOption(std::string_view key, std::string_view text);
// Lets the user choose; returns the chosen option's number, or 0 for Esc or for Enter while
// no option is current. initial is the option current at the start (0: none, and the menu
// stays silent until the first key). The menu's options are gone afterwards.
int MenuSelect(int initial);

}  // namespace ui
