// The window back end: the console's 80 x 25 grid in a desktop window (SDL2 with SDL2_ttf,
// font face found with fontconfig), with caret, clipboard, focus, key downs and key ups for
// six-key Braille input, and the right-button magnifier.
#pragma once
#include <memory>

#include "platform/backend.h"
#include "platform/window_backend_picture.h"

namespace platform {

// True when the environment names a display (X11 or Wayland).
bool WindowDisplayAvailable();

// A window back end, its window already made (hidden until Open); nullptr when SDL cannot
// reach a display, make a window or find any font.
std::unique_ptr<ConsoleBackend> MakeWindowBackend();

// What the open window back end shows, for tests and benchmarks; nullptr when none is open.
struct WindowView {
  const CellPicture* picture = nullptr;
  const CellFont* font = nullptr;
  uint32_t windowId = 0;  // SDL's window id, for events made up by tests
  int presents = 0;       // pictures handed to the window
  PixelRect lastUpdate;   // the part of the window the last of them changed
};
WindowView OpenWindowView();

}  // namespace platform
