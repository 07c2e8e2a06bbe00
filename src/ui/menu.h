// The spoken option menu: a scrolling list of options in a rectangle of the console, one per
// row, the current one in yellow. Every change of the current option is spoken (its own
// recording when there is one, otherwise the synthesizer); the right arrow spells it. A menu is
// a value: MenuStart makes it, MenuAddOption fills it, MenuSelect lets the user choose once.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

struct MenuOption {
  int32_t number = 0;  // position in the menu, 1 for the first option
  std::string key;     // recorded message that says the option; may be empty
  std::string text;    // shown and spoken
  std::string utf8{};  // the text's UTF-8 original when it came from outside; spoken and brailled from it
};

struct Menu {
  int column = 1;  // left edge, 1-based
  int row = 1;     // first row, 1-based, at least 1
  int width = 0;   // characters shown of each option
  std::vector<MenuOption> options;
  // Text of the option MenuSelect chose; empty when nothing was chosen.
  std::string lastChoice;
  // An extended key the menu has no use for (F9, help, the screen review) offered to its
  // owner; true when the owner did something with it, and the menu is drawn and said again.
  std::function<bool(uint8_t extended)> otherKey;
  // A menu that is one of several lists (a list of elements by kind): Tab and Shift+Tab end
  // the choice too, choosing nothing, and switched tells which ended it (1 Tab, -1 Shift+Tab).
  bool tabSwitches = false;
  int switched = 0;
};

// A new, empty menu whose first row is at (column, row), showing width characters of each
// option. A row below 1 becomes 1.
Menu MenuStart(int column, int row, int width);
void MenuAddOption(Menu& menu, std::string_view key, std::string_view text);
// An option whose text came from outside in UTF-8 (a search result's title): shown as the
// platform's spoken Windows-1252 form, spoken by the engines that read Unicode and shown on the
// braille display as the original itself.
void MenuAddUtf8Option(Menu& menu, std::string_view utf8);
// Lets the user choose; returns the chosen option's number, or 0 for Esc or for Enter while
// no option is current. initial is the option current at the start (0: none, and the menu
// stays silent until the first key). The menu is spent afterwards: its options are gone, so a
// second MenuSelect without new options chooses nothing.
int MenuSelect(Menu& menu, int initial);

}  // namespace ui
