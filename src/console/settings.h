// The console's settings: sections "VIDEO" and "BRAILLE" of KALIMO.INI.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/backend.h"

namespace console {

struct ConsoleSettings {
  uint8_t colorMap[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  bool coloursFixed = false;  // CORESFIXAS: TextColor and TextBackground do nothing
  bool scrollByCopy = false;  // LENTO
  uint8_t initialAttr = 0x07;
  int brailleMode = 0;        // 0-3; SetBrailleMode treats 3 as 1
  int magnifyFactor = 2;      // 0-7
  bool forceTerminal = false; // TERMINAL: draw in the terminal even when a window is possible
  platform::ConsoleLook look;
};

// Logical colour to palette index (identity unless TABCORES says otherwise).
extern uint8_t ColorMap[16];

// Reads the settings once (later calls return at once) and applies the colour map; the work
// area sizes the default font.
void LoadConsoleSettings(platform::WorkAreaSize workArea);
const ConsoleSettings& CurrentConsoleSettings();
// The settings as they would be read now, without applying them.
ConsoleSettings ReadConsoleSettings(platform::WorkAreaSize workArea);
// Just the back-end choice of section "VIDEO", read before the window exists.
bool TerminalRequested();
void ResetConsoleSettings();

}  // namespace console
