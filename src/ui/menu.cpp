// The spoken option menu.
#include "ui/menu.h"

#include <algorithm>

#include "console/braille.h"
#include "console/console.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "console/text.h"
#include "platform/messages.h"
#include "platform/spoken_text.h"
#include "speech/speak.h"

namespace ui {
namespace {

namespace code = console::keycode;

constexpr int kOptionColour = 15;   // white
constexpr int kCurrentColour = 14;  // yellow
constexpr uint8_t kBlank = ' ';

// A menu while the user chooses: which option is shown on its first row.
struct Selection {
  Menu& menu;
  int top = 1;

  int Count() const { return static_cast<int>(menu.options.size()); }
  const MenuOption& Option(int c) const { return menu.options[static_cast<size_t>(c - 1)]; }
  // With the menu at row 5 and option 3 on top, option 4 is on row 6. Options above top get rows
  // smaller than menu.row.
  int ScreenRowOf(int c) const { return menu.row + c - top; }
};

// Characters of a row that fit: the width, and never past the window's right edge (a longer
// row would wrap onto the next one).
std::string Fitted(const Menu& menu, std::string text) {
  // In a window 80 columns wide a menu at column 5 has room for 76 characters, even when its width
  // is 100.
  const int room = (console::TextWindow.Right - console::TextWindow.Left + 1) - menu.column + 1;
  const int shown = std::max(0, std::min(menu.width, room));
  if (static_cast<int>(text.size()) > shown) text.resize(static_cast<size_t>(shown));
  return text;
}

void DrawAllOptions(const Selection& selection) {
  for (int n = 1; n <= selection.Count(); ++n) {
    const int y = selection.ScreenRowOf(n);
    if (y < selection.menu.row) continue;
    if (y > console::ScreenRows) break;
    console::GotoXY(selection.menu.column, y);
    console::TextColor(kOptionColour);
    // The added blanks wipe what a longer option left on this row before scrolling; Fitted cuts
    // the surplus.
    console::Write(Fitted(selection.menu, selection.Option(n).text + std::string(81, ' ')));
  }
}

// Scrolls by the least amount that shows option c. Going up, c becomes the top row. Going down,
// with the menu at row 5 of a 25-row screen, option 30 needs top 10, which puts it on row 25. The
// options are redrawn only when top changes.
void MakeVisible(Selection& selection, int c) {
  int newTop = selection.top;
  if (c >= 1 && c < selection.top) {
    newTop = c;
  } else {
    while (selection.menu.row + c - newTop > console::ScreenRows) ++newTop;
  }
  if (newTop == selection.top) return;
  selection.top = newTop;
  DrawAllOptions(selection);
}

// Uses the text colour the caller has set, and leaves the cursor on the option's first character.
void WriteCurrentOption(const Selection& selection, int c) {
  const int y = selection.ScreenRowOf(c);
  console::GotoXY(selection.menu.column, y);
  console::Write(Fitted(selection.menu, selection.Option(c).text));
  console::GotoXY(selection.menu.column, y);
}

console::KeyEvent ReadMenuKey() {
  const console::KeyEvent read = console::ReadKeyEvent();
  speech::StopSpeech();  // the previous option's speech ends at once
  return read;
}

bool StartsLetterSearch(uint8_t key) {
  const uint8_t k = console::UpperAscii(key);
  return (k >= 1 && k <= 26) || k == '*' || k == '+' || k == '-' || k == '/' || console::IsAsciiDigit(k) ||
         console::IsAsciiLetter(k);
}

// From the option after c to the end, no wrap-around; past the last option after a miss.
int LetterSearch(const Selection& selection, int c, uint8_t key) {
  // A miss returns Count() + 1, so the same key pressed again starts over at option 1. With 5
  // options and c at 3, a miss looks at 4 and 5 and returns 6.
  if (c > selection.Count()) c = 0;
  const uint8_t wanted = console::UpperAscii(key);
  for (++c; c <= selection.Count(); ++c) {
    const std::string& text = selection.Option(c).text;
    const size_t first = text.find_first_not_of(' ');
    if (first != std::string::npos && console::UpperAscii(static_cast<uint8_t>(text[first])) == wanted) break;
  }
  return c;
}

void WaitForKeyWithoutTaking() {
  while (!console::KeyPressed()) platform::WaitMessage();
}

// The right arrow's spelling comes first, then a recording, then the UTF-8 original, and the plain
// text is the last resort.
void SayOption(const MenuOption& option, uint8_t extended) {
  if (extended == code::kRight) {
    speech::SpellText(option.text);
  } else if (speech::RecordedExists(option.key)) {
    speech::PlayRecorded(option.key);
  } else if (!option.utf8.empty()) {
    speech::Speak(speech::Utf8Text{option.utf8});
  } else {
    speech::Speak(option.text);
  }
}

}  // namespace

Menu MenuStart(int column, int row, int width) {
  Menu menu;
  menu.column = column;
  menu.row = std::max(row, 1);
  menu.width = width;
  return menu;
}

void MenuAddOption(Menu& menu, std::string_view key, std::string_view text) {
  // Taken before the push, so number equals the 1-based position that Selection::Option looks up.
  const auto number = static_cast<int32_t>(menu.options.size() + 1);
  menu.options.push_back(MenuOption{number, std::string(key), std::string(text)});
}

void MenuAddUtf8Option(Menu& menu, std::string_view utf8) {
  MenuAddOption(menu, "", platform::Utf8ToSpokenCp1252(utf8));
  menu.options.back().utf8 = utf8;
}

int MenuSelect(Menu& menu, int initial) {
  Selection selection{menu};
  // Counted once for the whole choice, so an otherKey handler must not add or remove options.
  const int count = selection.Count();
  menu.lastChoice.clear();
  menu.switched = 0;
  int c = initial;
  bool done = false;
  console::KeyEvent read{kBlank, kBlank};  // no key yet: changes nothing, says the option

  DrawAllOptions(selection);
  MakeVisible(selection, c);
  // With no current option the first key is read before the loop; otherwise the first pass would
  // beep for position 0.
  if (c == 0) read = ReadMenuKey();

  for (;;) {
    console::GotoXY(menu.column, selection.ScreenRowOf(c));
    if (c >= 1 && c <= count) {
      console::TextColor(kOptionColour);
      WriteCurrentOption(selection, c);  // its highlight is taken away
    }

    const bool switching = menu.tabSwitches && read.key == code::kTab;
    const bool confirmOrLeave = read.key == code::kEnter || read.key == code::kEsc;
    if (switching) {
      // Leaves before the option is highlighted or spoken again; a switched other than 0 also
      // keeps the result at 0.
      menu.switched = console::ShiftDown() ? -1 : 1;
      break;
    }
    if (read.key == 0) {
      switch (read.extended) {
        case code::kUp: c -= 1; break;
        case code::kDown: c += 1; break;
        case code::kHome: case code::kCtrlPageUp: c = 1; break;
        case code::kEnd: case code::kCtrlPageDown: c = count; break;
        case code::kPageUp: c -= 10; break;
        case code::kPageDown: c += 10; break;
        case code::kRight: break;  // spells the option
        default:
          // The handler may have drawn over the menu. c is unchanged, so the rest of this pass
          // highlights and says the same option again.
          if (menu.otherKey && menu.otherKey(read.extended)) DrawAllOptions(selection);
          break;
      }
    } else if (confirmOrLeave) {
      // The pass still runs to its end, so Enter or Esc with no current option beeps before the
      // loop is left.
      done = true;
    } else if (read.key == code::kSharpS) {
      // The key that ends the wait stays queued, and the ReadMenuKey at the end of this pass takes
      // it.
      WaitForKeyWithoutTaking();
    } else if (StartsLetterSearch(read.key)) {
      c = LetterSearch(selection, c, read.key);
    }

    // 0 and count + 1 are resting places just outside the list, where the menu beeps and nothing
    // is current. In a menu of 12, Page Down from 8 gives 18, cut to 13; Up then reaches 12. An
    // empty menu has only these two places.
    c = std::clamp(c, 0, count + 1);
    if (c == 0 || c == count + 1) {
      speech::PlayBeep();
    } else if (!confirmOrLeave) {
      // Must come before the writing, since the option's row depends on top.
      MakeVisible(selection, c);
      console::TextColor(kCurrentColour);
      WriteCurrentOption(selection, c);
      // The whole entry on the braille display, however much of it the row shows.
      if (selection.Option(c).utf8.empty()) {
        console::BrailleFocusLine(selection.Option(c).text, 0);
      } else {
        console::BrailleFocusLineUtf8(selection.Option(c).utf8, 0);
      }
      SayOption(selection.Option(c), read.extended);
    }

    if (done) break;
    read = ReadMenuKey();
  }

  int result = 0;
  // Esc, a Tab switch and a place outside the list all leave result at 0 and lastChoice empty.
  if (c >= 1 && c <= count && read.key != code::kEsc && menu.switched == 0) {
    console::TextColor(kCurrentColour);
    WriteCurrentOption(selection, c);
    console::TextColor(kOptionColour);
    result = selection.Option(c).number;
    // Copied while the options still exist; they are cleared below.
    menu.lastChoice = selection.Option(c).text;
  }

  // Puts the cursor on the row after the last option, or on the bottom row when the list reaches
  // further: 10 options from row 5 leave it on row 15.
  console::GotoXY(1, std::min(menu.row + count, console::ScreenRows));

  // Spent, as the original freed its entries: selecting again finds an empty menu.
  menu.options.clear();
  return result;
}

}  // namespace ui
