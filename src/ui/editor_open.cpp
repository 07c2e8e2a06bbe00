// Opening the address or file under the editor's cursor (F12), and telephone tones (Ctrl+\).
#include <string>

#include "console/keyboard.h"
#include "console/text.h"
#include "launcher/launcher.h"
#include "platform/paths.h"
#include "ui/editor.h"
#include "settings/ini.h"
#include "speech/speak.h"
#include "speech/state.h"
#include "sound/wave.h"

namespace ui {
namespace {

// Marks that surround a word without belonging to it: the same set at both ends.
constexpr std::string_view kItemMarks = " \"(*-.<=>[_{";

bool IsAbsolute(std::string_view path) {
  const bool drive = path.size() >= 2 && path[1] == ':' && console::IsAsciiLetter(path[0]);
  return drive || path.starts_with('\\') || path.starts_with('/');
}

// Three characters after the first "." (the first three when there is none), upper case.
std::string Extension(std::string_view item) {
  const size_t dot = item.find('.');
  const std::string_view after = dot == std::string_view::npos ? item : item.substr(dot + 1);
  return speech::UpperCaseText(after.substr(0, 3));
}

}  // namespace

std::string ItemUnderCursor(const EditorField& f) {
  int a = f.cursor;
  while (a > 1 && f.At(a - 1) != ' ') --a;
  int b = f.cursor;
  while (b < f.maxLen && f.At(b) != ' ') ++b;
  // b stopped either on a blank or on maxLen, and only the blank is given back. With blanks at the
  // cursor and before it, b ends one below a and the result is empty.
  if (f.At(b) == ' ') --b;
  if (b < a) return {};
  std::string item = f.s.substr(static_cast<size_t>(a - 1), static_cast<size_t>(b - a + 1));
  const size_t first = item.find_first_not_of(kItemMarks);
  if (first == std::string::npos) return {};
  const size_t last = item.find_last_not_of(kItemMarks);
  return item.substr(first, last - first + 1);
}

void OpenItem(const std::string& item) {
  const std::string dir = platform::CurrentDirectory();
  std::string program;
  std::string parameters;
  if (item.starts_with("http://") || item.starts_with("https://") || item.starts_with("www.")) {
    program = settings::ReadIniValue("KALIMO", "PROG.HTM");
    parameters = item;
  } else {
    const std::string ext = Extension(item);
    if (ext == "EXE" || ext == "COM") {
      const bool separated = !dir.empty() && (dir.back() == '\\' || dir.back() == '/');
      // A relative program name is tied to the current directory without doubling a separator:
      // "a.exe" in "C:\" becomes "C:\a.exe".
      program = IsAbsolute(item) ? item : dir + (separated ? "" : "/") + item;
    } else {
      program = settings::ReadIniValue("KALIMO", "PROG." + ext);
      parameters = item;
    }
  }
  // Empty here means the settings name no program for this kind of item; the item itself still
  // goes along in parameters.
  if (program.empty()) program = launcher::kDesktopOpener;
  launcher::RunProgram(program, dir, parameters);  // a failure stays silent
  speech::WaitWhileSpeechBusy();
}

void PlayDialTones(std::string_view text) {
  const bool fast = sound::WaveFast;
  // This setting is shared, so its old value is put back after the last tone.
  sound::WaveFast = false;
  for (const char ch : speech::UpperCaseText(text)) {
    if (console::IsAsciiDigit(ch) || ch == '#' || ch == '*') {
      // "*" cannot stand in a Windows file name, so its tone is dtmf_X.wav.
      sound::WavePlayFile(speech::LettersDir + "dtmf_" + (ch == '*' ? 'X' : ch) + ".wav");
      speech::WaitWhileSpeechBusy();
      console::Delay(100);
    } else if (ch == ',') {
      console::Delay(1000);
    }
  }
  sound::WaveFast = fast;
}

}  // namespace ui
