// A console on the window back end, in this process, on SDL's offscreen video driver: a real
// window surface without a display. Events are made up with SDL_PushEvent and go through the
// back end's own event handling.
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/console_fixture.h"
#include "console/keyboard.h"
#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/messages.h"
#include "platform/window_backend.h"

namespace window_test {

class WindowConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    platform::UseCaptureAudio();
    console::ResetConsole();
    platform::ClearMessages();
    std::unique_ptr<platform::ConsoleBackend> backend = platform::MakeWindowBackend();
    ASSERT_NE(backend, nullptr) << SDL_GetError();
    platform::InstallBackend(std::move(backend));
  }
  void TearDown() override {
    console::ResetConsole();
    platform::InstallBackend(nullptr);
    platform::ClearMessages();
  }

  // Opens the console (settings first, when a test writes them).
  void Open() {
    console::InitConsole();
    ASSERT_NE(View().picture, nullptr);
  }
  static platform::WindowView View() { return platform::OpenWindowView(); }
  static SDL_Surface* Surface() { return SDL_GetWindowSurface(SDL_GetWindowFromID(View().windowId)); }
  static uint32_t SurfacePixel(int x, int y) {
    SDL_Surface* s = Surface();
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
    return row[x] & 0x00FFFFFF;
  }

  static void Key(bool down, SDL_Scancode scancode, SDL_Keycode keycode, uint16_t mod = KMOD_NONE) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = View().windowId;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = keycode;
    event.key.keysym.mod = mod;
    SDL_PushEvent(&event);
  }
  static void Text(const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = View().windowId;
    std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
    SDL_PushEvent(&event);
  }
  // A key stroke as SDL reports it: down, the text it types (if any), up.
  static void Stroke(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t mod = KMOD_NONE, const char* text = nullptr) {
    Key(true, scancode, keycode, mod);
    if (text) Text(text);
    Key(false, scancode, keycode, mod);
  }
  static void Mouse(uint32_t type, int x, int y, uint32_t buttons = 0) {
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
      event.motion.windowID = View().windowId;
      event.motion.x = x;
      event.motion.y = y;
      event.motion.state = buttons;
    } else {
      event.button.windowID = View().windowId;
      event.button.button = SDL_BUTTON_RIGHT;
      event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      event.button.x = x;
      event.button.y = y;
    }
    SDL_PushEvent(&event);
  }

  static std::vector<int> QueuedBytes() {
    std::vector<int> bytes;
    while (console::KeyPressed()) bytes.push_back(console::ReadKey());
    return bytes;
  }

  testing_support::SettingsSandbox settings_;
};

}  // namespace window_test
