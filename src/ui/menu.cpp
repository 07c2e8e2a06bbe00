// The spoken option menu.
#include "ui/menu.h"

#include <algorithm>
#include <vector>

#include "console/braille.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "console/text.h"
#include "platform/messages.h"
#include "speech/speak.h"

namespace ui {

std::string MenuLastChoice;

namespace {

constexpr int kOptionColour = 15;   // white
constexpr int kCurrentColour = 14;  // yellow
constexpr uint8_t kBlank = ' ';

struct MenuState {
  int column = 1;
  int row = 1;
  int width = 0;
  int top = 1;
  int count = 0;
  std::vector<TOpcoes> options = std::vector<TOpcoes>(1);  // slot 0 holds nothing
};
MenuState menu;

struct MenuKey {
  uint8_t key = kBlank;
  uint8_t extended = kBlank;
};

// Characters of a row that fit: the width, and never past the window's right edge (a longer
// row would wrap onto the next one).
std::string Fitted(std::string text) {
  const int room = (console::TextWindow.Right - console::TextWindow.Left + 1) - menu.column + 1;
  const int shown = std::max(0, std::min(menu.width, room));
  if (static_cast<int>(text.size()) > shown) text.resize(static_cast<size_t>(shown));
  return text;
}

int ScreenRowOf(int c) { return menu.row + c - menu.top; }

void DrawAllOptions() {
  for (int n = 1; n <= menu.count; ++n) {
    const int y = ScreenRowOf(n);
    if (y < menu.row) continue;
    if (y > console::ScreenRows) break;
    console::GotoXY(menu.column, y);
    console::TextColor(kOptionColour);
    console::Write(Fitted(menu.options[static_cast<size_t>(n)].text + std::string(81, ' ')));
  }
}

void MakeVisible(int c) {
  int newTop = menu.top;
  if (c >= 1 && c < menu.top) {
    newTop = c;
  } else {
    while (menu.row + c - newTop > console::ScreenRows) ++newTop;
  }
  if (newTop == menu.top) return;
  menu.top = newTop;
  DrawAllOptions();
}

void WriteCurrentOption(int c) {
  const int y = ScreenRowOf(c);
  console::GotoXY(menu.column, y);
  console::Write(Fitted(menu.options[static_cast<size_t>(c)].text));
  console::GotoXY(menu.column, y);
}

MenuKey ReadMenuKey() {
  MenuKey read;
  read.key = console::ReadKey();
  speech::StopSpeech();  // the previous option's speech ends at once
  if (read.key == 0) read.extended = console::ReadKey();
  return read;
}

bool StartsLetterSearch(uint8_t key) {
  const uint8_t k = console::UpperAscii(key);
  return (k >= 1 && k <= 26) || k == '*' || k == '+' || k == '-' || k == '/' || console::IsAsciiDigit(k) ||
         console::IsAsciiLetter(k);
}

// From the option after c to the end, no wrap-around; past the last option after a miss.
int LetterSearch(int c, uint8_t key) {
  if (c > menu.count) c = 0;
  const uint8_t wanted = console::UpperAscii(key);
  for (++c; c <= menu.count; ++c) {
    const std::string& text = menu.options[static_cast<size_t>(c)].text;
    const size_t first = text.find_first_not_of(' ');
    if (first != std::string::npos && console::UpperAscii(static_cast<uint8_t>(text[first])) == wanted) break;
  }
  return c;
}

void WaitForKeyWithoutTaking() {
  while (!console::KeyPressed()) platform::WaitMessage();
}

void SayOption(int c, uint8_t extended) {
  const TOpcoes& option = menu.options[static_cast<size_t>(c)];
  if (extended == 77) {
    speech::SpellText(option.text);
  } else if (speech::RecordedExists(option.key)) {
    speech::PlayRecorded(option.key);
  } else {
    speech::Speak(option.text);
  }
}

}  // namespace

void MenuStart(int column, int row, int width) {
  menu.column = column;
  menu.row = std::max(row, 1);
  menu.width = width;
  menu.top = 1;
  menu.count = 0;
  menu.options.assign(1, TOpcoes{});
}

void MenuAddOption(std::string_view key, std::string_view text) {
  ++menu.count;
  menu.options.push_back(TOpcoes{menu.count, std::string(key), std::string(text)});
}

int MenuSelect(int initial) {
  MenuLastChoice.clear();
  int c = initial;
  bool done = false;
  MenuKey read;

  DrawAllOptions();
  MakeVisible(c);
  if (c == 0) read = ReadMenuKey();

  for (;;) {
    console::GotoXY(menu.column, ScreenRowOf(c));
    if (c >= 1 && c <= menu.count) {
      console::TextColor(kOptionColour);
      WriteCurrentOption(c);  // its highlight is taken away
    }

    const bool confirmOrLeave = read.key == 13 || read.key == 27;
    if (read.key == 0) {
      switch (read.extended) {
        case 72: c -= 1; break;                // Up
        case 80: c += 1; break;                // Down
        case 71: case 132: c = 1; break;       // Home, Ctrl+PgUp
        case 79: case 118: c = menu.count; break;  // End, Ctrl+PgDn
        case 73: c -= 10; break;               // PgUp
        case 81: c += 10; break;               // PgDn
        default: break;                        // the right arrow (77) among them
      }
    } else if (confirmOrLeave) {
      done = true;
    } else if (read.key == 223) {
      WaitForKeyWithoutTaking();
    } else if (StartsLetterSearch(read.key)) {
      c = LetterSearch(c, read.key);
    }

    c = std::clamp(c, 0, menu.count + 1);
    if (c == 0 || c == menu.count + 1) {
      speech::PlayBeep();
    } else if (!confirmOrLeave) {
      MakeVisible(c);
      console::TextColor(kCurrentColour);
      WriteCurrentOption(c);
      // The whole entry on the braille display, however much of it the row shows.
      console::BrailleFocusLine(menu.options[static_cast<size_t>(c)].text, 0);
      SayOption(c, read.extended);
    }

    if (done) break;
    read = ReadMenuKey();
  }

  int result = 0;
  if (c >= 1 && c <= menu.count && read.key != 27) {
    console::TextColor(kCurrentColour);
    WriteCurrentOption(c);
    console::TextColor(kOptionColour);
    result = menu.options[static_cast<size_t>(c)].number;
    MenuLastChoice = menu.options[static_cast<size_t>(c)].text;
  }

  console::GotoXY(1, std::min(menu.row + menu.count, console::ScreenRows));

  // Spent: a MenuSelect without a new MenuStart finds an empty menu instead of freed entries.
  menu.options.assign(1, TOpcoes{});
  menu.count = 0;
  menu.top = 1;
  return result;
}

}  // namespace ui
