// Reading keys, lines and numbers with spoken echo, on top of the field editor.
#include <string>

#include "console/console.h"
#include "console/keyboard.h"
#include "settings/numbers.h"
#include "speech/config.h"
#include "speech/speak.h"
#include "ui/editor.h"

namespace ui {
namespace {

constexpr int kLineLength = 255;

// Edits a line at the cursor; the field is two columns narrower than the room to the window's
// right edge (78 for column 1 of an 80-column window).
int EditLineAtCursor(std::string& text, int& x, int& y) {
  x = console::WhereX();
  y = console::WhereY();
  text.clear();
  const int width = (console::TextWindow.Right - console::TextWindow.Left) - x;
  return EditField(text, x, y, true, width, kLineLength);
}

}  // namespace

uint8_t ReadKeyEcho() {
  const uint8_t key = console::ReadKey();
  speech::StopSpeech();
  speech::SayLetter(key);  // an extended key's 0 has a recording of its own
  return key;
}

std::string ReadLineEcho() {
  std::string text;
  int x = 1, y = 1;
  if (EditLineAtCursor(text, x, y) == 27) {
    console::GotoXY(x, y);
    console::Write(std::string(text.size(), ' '));
    console::GotoXY(x, y);
    text.clear();
  }
  console::WriteLn();
  return text;
}

void ReadNumberEcho(int& variable) {
  std::string text;
  int x = 1, y = 1;
  EditLineAtCursor(text, x, y);  // Esc keeps what was typed
  const size_t first = text.find_first_not_of(' ');
  if (first != std::string::npos) variable = settings::IniIntegerValue(text.substr(first)).value;
  console::WriteLn();
}

}  // namespace ui
