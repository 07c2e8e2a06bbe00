/*
 * Turns text settings into a ConsoleSettings value and keeps one applied copy. ReadConsoleSettings
 * starts from the built-in values and replaces those for which Read yields text;
 * LoadConsoleSettings calls it once, stores the result and copies its colours into ColorMap, the
 * table the screen paints with. Until that load, CurrentConsoleSettings returns the built-in
 * values.
 */
#include "console/settings.h"

#include <optional>

#include "settings/ini.h"
#include "settings/numbers.h"

namespace console {
namespace {

constexpr size_t kMaxSettingLength = 79;

struct SettingsState {
  bool loaded = false;
  ConsoleSettings current;
};
SettingsState settingsState;

// One read of a setting as the console does it: the default when the key is absent, the
// value (at most 79 characters) when present, and "yields nothing" as an empty result.
std::string Read(std::string_view section, std::string_view key, std::string_view fallback) {
  std::optional<std::string> value = settings::ReadIniSetting(section, key);
  std::string text = value ? *value : std::string(fallback);
  if (text.size() > kMaxSettingLength) text.resize(kMaxSettingLength);
  return text;
}

// "SIM" and "s" count as yes; an empty text or any other first letter counts as no.
bool FirstIsYes(const std::string& text) { return !text.empty() && (text[0] == 'S' || text[0] == 's'); }

bool IsTrimmed(unsigned char c) { return c <= 32; }

// The added comma ends the last item. "0,4" sets entries 0 and 1, then no comma is left and the
// other entries keep their values.
void ParseColorMap(const std::string& value, uint8_t map[16]) {
  // The comma is found before the blanks are trimmed, so a list with a blank after a comma
  // ends at its second item: lists are meant to be written without blanks.
  std::string s = value + ",";
  for (int i = 0; i < 16; ++i) {
    size_t comma = s.find(',');
    if (comma == std::string::npos) return;
    size_t first = 0, last = s.size();
    while (first < last && IsTrimmed(static_cast<unsigned char>(s[first]))) ++first;
    while (last > first && IsTrimmed(static_cast<unsigned char>(s[last - 1]))) --last;
    std::string trimmed = s.substr(first, last - first);
    size_t error = 0;
    int32_t item = settings::LenientInt(std::string_view(trimmed).substr(0, comma), &error);
    // Stored before the error check, so an item that fails to parse still sets its entry to what
    // LenientInt returned. Only the low byte is kept: 300 becomes 44, which PaletteOf later maps
    // to 0.
    map[i] = static_cast<uint8_t>(item & 0xFF);
    if (error != 0) return;
    s.erase(0, comma + 1);
  }
}

}  // namespace

uint8_t ColorMap[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

ConsoleSettings ReadConsoleSettings(platform::WorkAreaSize workArea) {
  ConsoleSettings s;  // the built-in values
  s.look.fontFace.clear();

  std::string colours = Read("VIDEO", "TABCORES", "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15");
  if (!colours.empty()) ParseColorMap(colours, s.colorMap);

  std::string fixed = Read("VIDEO", "CORESFIXAS", "N");
  if (!fixed.empty()) s.coloursFixed = FirstIsYes(fixed);
  std::string slow = Read("VIDEO", "LENTO", "N");
  if (!slow.empty()) s.scrollByCopy = FirstIsYes(slow);

  // The 7 applies when the setting is present but empty; when the key is absent, the fallback
  // below gives 15.
  int32_t background = 0, foreground = 7;
  std::string bg = Read("VIDEO", "CORFUNDO", "0");
  if (!bg.empty()) background = settings::LenientInt(bg);
  std::string fg = Read("VIDEO", "CORLETRA", "15");
  if (!fg.empty()) foreground = settings::LenientInt(fg);
  // Background 1 with foreground 15 gives 0x1F.
  s.initialAttr = static_cast<uint8_t>(((background & 0xFF) << 4) | (foreground & 0xFF));

  std::string mode = Read("BRAILLE", "MODO", "0");
  // Works on the character code: '2' is 50, and 50 & 3 is 2.
  if (!mode.empty()) s.brailleMode = static_cast<unsigned char>(mode[0]) & 3;

  std::string factor = Read("VIDEO", "AMPLIF", "2");
  // Only the first character counts: "12" gives '1', which is 49, and 49 & 7 is 1.
  if (!factor.empty()) s.magnifyFactor = static_cast<unsigned char>(factor[0]) & 7;

  s.look.fontFace = Read("VIDEO", "FONTE", "Lucida Console");

  std::string width = Read("VIDEO", "LARGURALETRA", "");
  // A work area 1920 wide gives 1920 / 1024 * 13 = 24.375, cut to 24.
  s.look.fontWidth = width.empty() ? static_cast<int>(workArea.width / 1024.0 * 13) : settings::LenientInt(width);
  std::string height = Read("VIDEO", "ALTURALETRA", "");
  s.look.fontHeight = height.empty() ? static_cast<int>(workArea.height / 734.0 * 28) : settings::LenientInt(height);

  std::string corner = Read("VIDEO", "CANTOTELA", "SIM");
  if (!corner.empty()) s.look.showMaximized = !FirstIsYes(corner);

  s.forceTerminal = FirstIsYes(Read("VIDEO", "TERMINAL", "N"));
  return s;
}

void LoadConsoleSettings(platform::WorkAreaSize workArea) {
  if (settingsState.loaded) return;
  settingsState.current = ReadConsoleSettings(workArea);
  settingsState.loaded = true;
  for (int i = 0; i < 16; ++i) ColorMap[i] = settingsState.current.colorMap[i];
}

const ConsoleSettings& CurrentConsoleSettings() { return settingsState.current; }

// Reads the file directly, because InitConsole needs the answer before LoadConsoleSettings has
// run.
bool TerminalRequested() { return FirstIsYes(Read("VIDEO", "TERMINAL", "N")); }

// Clearing loaded makes the next LoadConsoleSettings read the file again.
void ResetConsoleSettings() {
  settingsState = SettingsState{};
  for (int i = 0; i < 16; ++i) ColorMap[i] = static_cast<uint8_t>(i);
}

}  // namespace console
