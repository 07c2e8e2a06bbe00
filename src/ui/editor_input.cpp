// Reading keys, lines and numbers with spoken echo, on top of the field editor.
#include <string>

#include "console/console.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "settings/numbers.h"
#include "speech/config.h"
#include "speech/speak.h"
#include "ui/editor.h"

namespace ui {
namespace {

namespace code = console::keycode;

constexpr size_t kLineLength = 255;

// Edits a line at the cursor; the field is two columns narrower than the room to the window's
// right edge (78 for column 1 of an 80-column window).
int EditLineAtCursor(std::string& text, int& x, int& y) {
  x = console::WhereX();
  y = console::WhereY();
  const int width = (console::TextWindow.Right - console::TextWindow.Left) - x;
  return EditField(text, x, y, true, width, static_cast<int>(kLineLength));
}


}  // namespace

uint8_t ReadKeyEcho() {
  const uint8_t key = console::ReadKey();
  speech::StopSpeech();
  speech::SayLetter(key);  // an extended key's 0 has a recording of its own
  return key;
}

std::string ReadLineEcho() {
  int endingKey = 0;
  return ReadLineEcho(endingKey, {});
}

std::string ReadLineEcho(int& endingKey, std::string_view initial) {
  std::string text(initial);
  int x = 1, y = 1;
  endingKey = EditLineAtCursor(text, x, y);
  if (endingKey == code::kEsc) {
    console::GotoXY(x, y);
    console::Write(std::string(text.size(), ' '));
    console::GotoXY(x, y);
    text.clear();
  }
  console::WriteLn();
  return text;
}

int ReadNumberEcho(int& variable) {
  std::string text;
  int x = 1, y = 1;
  const int endingKey = EditLineAtCursor(text, x, y);  // Esc keeps what was typed
  const size_t first = text.find_first_not_of(' ');
  if (first != std::string::npos) variable = settings::IniIntegerValue(text.substr(first)).value;
  console::WriteLn();
  return endingKey;
}

bool ReadSecretLine(std::string& text) {
  const int x = console::WhereX(), y = console::WhereY();
  text.clear();
  auto show = [&] {
    console::GotoXY(x, y);
    console::Write(std::string(text.size(), '*'));
    console::ClrEol();
  };
  for (;;) {
    show();
    const console::KeyEvent read = console::ReadKeyEvent();
    speech::StopSpeech();
    const uint8_t key = read.key;
    if (key == code::kEnter || key == code::kEsc) {
      console::WriteLn();
      if (key == code::kEsc) text.clear();
      return key == code::kEnter;
    }
    if (key == code::kBackspace) {
      if (text.empty()) {
        speech::PlayBeep();
      } else {
        text.pop_back();
        speech::PlayRecorded("_DEL");
      }
    } else if (key == code::kCtrlY) {
      text.clear();
      speech::PlayRecorded("_CPOAPA");
    } else if (key == code::kCtrlV || read.extended == code::kShiftInsert) {
      std::string clip;
      if (!console::PasteFromClipboard(clip, kLineLength + 1)) clip.clear();
      clip = clip.substr(0, clip.find_first_of("\r\n"));
      for (char c : clip) {
        if (static_cast<uint8_t>(c) >= 32 && text.size() < kLineLength) text += c;
      }
      speech::PlayClick();
    } else if (key >= 32) {
      if (text.size() >= kLineLength) {
        speech::PlayBeep();
      } else {
        text += static_cast<char>(key);
        speech::PlayClick();
      }
    }
  }
}

}  // namespace ui
