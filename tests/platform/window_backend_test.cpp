// The console on the window back end: what reaches the window's pixels, and what SDL's key,
// text and mouse events become in the key queue.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "console/keyboard.h"
#include "platform/audio_capture.h"
#include "platform/window_backend_picture.h"
#include "platform/window_fixture.h"

namespace {

using Bytes = std::vector<int>;
using window_test::WindowConsoleTest;

TEST_F(WindowConsoleTest, TheWindowIsAsLargeAsTheGridOfTheConfiguredCells) {
  // The cell size is set before Open, so that the window is created with it: 80 columns of 9
  // pixels and 25 rows of 18 make 720 by 450.
  settings_.UserIni("[VIDEO]\nLARGURALETRA=9\nALTURALETRA=18\n");
  Open();
  const platform::CellMetrics cell = View().picture->Metrics();
  EXPECT_EQ(cell.width, 9);
  EXPECT_EQ(cell.height, 18);
  int w = 0, h = 0;
  SDL_GetWindowSize(SDL_GetWindowFromID(View().windowId), &w, &h);
  EXPECT_EQ(w, 80 * 9);
  EXPECT_EQ(h, 25 * 18);
  int maxW = 0, maxH = 0, minW = 0, minH = 0;
  SDL_GetWindowMaximumSize(SDL_GetWindowFromID(View().windowId), &maxW, &maxH);
  SDL_GetWindowMinimumSize(SDL_GetWindowFromID(View().windowId), &minW, &minH);
  // The maximum equals the full grid, so the window cannot grow past its cells. The minimum is 16
  // columns by 4 rows, here 144 by 72.
  EXPECT_EQ(maxW, 80 * 9);
  EXPECT_EQ(maxH, 25 * 18);
  EXPECT_EQ(minW, 16 * 9);
  EXPECT_EQ(minH, 4 * 18);
}

TEST_F(WindowConsoleTest, WrittenTextReachesTheWindowInThePaletteColours) {
  Open();
  console::TextBackground(1);
  console::TextColor(15);
  console::WriteText("Ola", 3);
  const platform::CellMetrics cell = View().picture->Metrics();
  // Every pixel of the three cells is blue, white or a blend of the two; both are there.
  bool blue = false, white = false;
  for (int y = 0; y < cell.height; ++y) {
    for (int x = 0; x < 3 * cell.width; ++x) {
      const uint32_t p = SurfacePixel(x, y);
      // Red is taken without a mask, so the pixel's top byte must be zero, as the comparisons with
      // whole values below also need.
      const uint32_t r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
      // Blue 0000FF and white FFFFFF share a full blue channel and have equal red and green, so
      // smoothed letter edges keep both properties: an even blend is about 8080FF.
      ASSERT_EQ(b, 255u) << x << "," << y;
      ASSERT_EQ(r, g) << x << "," << y;
      blue |= p == 0x0000FF;
      white |= p == 0xFFFFFF;
    }
  }
  EXPECT_TRUE(blue);
  EXPECT_TRUE(white);
  // The next cell keeps the black of the cleared screen.
  EXPECT_EQ(SurfacePixel(3 * cell.width + 1, 1), 0u);
}

TEST_F(WindowConsoleTest, OneCharacterUpdatesOneCellAndAClearTheWholeWindow) {
  Open();
  console::GotoXY(10, 5);
  console::WriteChar('x');
  // GotoXY counts columns and rows from 1 and CellRect from 0, so (10, 5) is cell (9, 4).
  EXPECT_EQ(View().lastUpdate, View().picture->CellRect(9, 4));
  console::GotoXY(1, 7);
  console::WriteText("abc", 3);
  // The union of the first and last cells also covers the b between them. The x written earlier
  // lies outside it, so lastUpdate must describe the latest write alone.
  EXPECT_EQ(View().lastUpdate, platform::Union(View().picture->CellRect(0, 6), View().picture->CellRect(2, 6)));
  console::ClrScr();
  // All of the picture that the window shows (the screen may be narrower than the grid).
  const platform::PixelRect shown{0, 0, std::min(View().picture->Width(), Surface()->w),
                                  std::min(View().picture->Height(), Surface()->h)};
  EXPECT_EQ(View().lastUpdate, shown);
}

// Scrolling by moving pixels must leave the same picture as repainting every cell.
TEST_F(WindowConsoleTest, ScrollingByCopyShowsWhatARepaintShows) {
  // Both runs start from a reset console and a new back end, so that nothing drawn by the first
  // can show up in the second.
  auto scrolledPicture = [&](const char* ini) {
    console::ResetConsole();
    platform::InstallBackend(platform::MakeWindowBackend());
    settings_.UserIni(ini);
    Open();
    // Thirty line breaks on 25 rows scroll the screen six times. Backgrounds repeat after 3 lines
    // and text colours after 5, so a pair of colours comes back after 15 lines and a row left one
    // place off is noticed.
    for (int line = 0; line < 30; ++line) {
      console::TextBackground(line % 3);
      console::TextColor(15 - line % 5);
      const std::string text = "linha " + std::to_string(line) + "\r\n";
      console::WriteText(text.data(), static_cast<uint16_t>(text.size()));
    }
    const platform::CellPicture* picture = View().picture;
    // The pixels are copied out because the next run replaces the back end that this picture came
    // from.
    return std::vector<uint32_t>(picture->Pixels(), picture->Pixels() + picture->Width() * picture->Height());
  };
  const std::vector<uint32_t> repainted = scrolledPicture("[VIDEO]\nLENTO=N\n");
  const std::vector<uint32_t> copied = scrolledPicture("[VIDEO]\nLENTO=S\n");
  EXPECT_TRUE(repainted == copied);
}

TEST_F(WindowConsoleTest, CaretIsABarOnTheBaseLineThatGoesAway) {
  Open();
  platform::ConsoleBackend* backend = platform::Backend();
  const platform::CellMetrics cell = View().picture->Metrics();
  // ShowCaret counts from 0: cell (4, 2) begins four widths across and two heights down, and the
  // ascent leads from its top to the base line.
  const int x = 4 * cell.width, y = 2 * cell.height + cell.ascent;
  // The cell is still blank, so this one sample serves both for the bar's own place and for the
  // pixel just above it.
  const uint32_t before = SurfacePixel(x, y);
  backend->ShowCaret(4, 2);
  backend->Present();
  for (int dy = 0; dy < 2; ++dy) {
    for (int dx = 0; dx < cell.width; ++dx) EXPECT_EQ(SurfacePixel(x + dx, y + dy), 0xFFFFFFu) << dx << "," << dy;
  }
  EXPECT_EQ(SurfacePixel(x, y - 1), before);
  // No Present follows, so HideCaret has to put the covered pixels back by itself.
  backend->HideCaret();
  EXPECT_EQ(SurfacePixel(x, y), before);
}

TEST_F(WindowConsoleTest, MagnifierShowsTheScaledPictureWhileTheRightButtonIsHeld) {
  settings_.UserIni("[VIDEO]\nAMPLIF=3\n");
  Open();
  for (int row = 0; row < 25; ++row) {
    console::TextBackground(row % 8);
    console::TextColor(15 - row % 8);
    console::WriteText("Acesso rapido ao Google - v.1.0 ", 32);
    // The last row gets no line break, since that would scroll the first row out of the picture.
    console::WriteText("\r\n", row < 24 ? 2 : 0);
  }
  SDL_Surface* surface = Surface();
  const int w = surface->w, h = surface->h;
  const platform::CellPicture* picture = View().picture;
  auto expectMagnified = [&](int px, int py) {
    const platform::PixelRect source = platform::MagnifierSource(px, py, w, h, 3);
    auto sourcePixel = [&](int sx, int sy) -> uint32_t {
      // Near an edge the magnified area may reach beyond the picture, and what lies there is
      // expected to be black.
      if (sx < 0 || sy < 0 || sx >= picture->Width() || sy >= picture->Height()) return 0;
      return picture->Pixel(sx, sy);
    };
    int same = 0, total = 0;
    // At factor 3 a source pixel covers about three window pixels each way, so steps of 3 sample
    // roughly one window pixel for each source pixel.
    for (int y = 0; y < h; y += 3) {
      for (int x = 0; x < w; x += 3) {
        // Maps the middle of the window pixel, x + 1/2, into the source, with both sides doubled
        // to stay in integers. With w 720 and source.w 240, x = 4 gives 9 * 240 / 1440, which is 1
        // after truncation.
        const int sx = source.x + (2 * x + 1) * source.w / (2 * w), sy = source.y + (2 * y + 1) * source.h / (2 * h);
        // Scaling may round a source pixel the other way.
        bool found = false;
        for (int dy = -1; dy <= 1 && !found; ++dy)
          for (int dx = -1; dx <= 1 && !found; ++dx) found = SurfacePixel(x, y) == sourcePixel(sx + dx, sy + dy);
        same += found;
        ++total;
      }
    }
    EXPECT_GT(same, total * 99 / 100) << px << "," << py;
  };
  Mouse(SDL_MOUSEBUTTONDOWN, 200, 100);
  console::PumpMessages();
  expectMagnified(200, 100);
  // The motion event carries the buttons held. With the right one in its mask the view follows the
  // pointer; the later motion with an empty mask must leave it at (600, 400).
  Mouse(SDL_MOUSEMOTION, 600, 400, SDL_BUTTON_RMASK);
  console::PumpMessages();
  expectMagnified(600, 400);
  // Moving without the button does not move the view.
  Mouse(SDL_MOUSEMOTION, 10, 10, 0);
  console::PumpMessages();
  expectMagnified(600, 400);
  Mouse(SDL_MOUSEBUTTONUP, 600, 400);
  console::PumpMessages();
  // After the release the window shows the picture unscaled again. The bounds take the smaller of
  // window and picture, because either may be the narrower.
  for (int y = 0; y < std::min(h, picture->Height()); y += 7) {
    for (int x = 0; x < std::min(w, picture->Width()); x += 5) ASSERT_EQ(SurfacePixel(x, y), picture->Pixel(x, y)) << x << "," << y;
  }
}

TEST_F(WindowConsoleTest, TitleAndClipboardAreUtf8OutsideAndWindows1252Inside) {
  Open();
  console::SetConsoleTitle("A\xE7\xE3o r\xE1pida");
  EXPECT_STREQ(SDL_GetWindowTitle(SDL_GetWindowFromID(View().windowId)), "A\xC3\xA7\xC3\xA3o r\xC3\xA1pida");

  console::CopyToClipboard("p\xE3o \x80");
  // SDL hands over a copy that the caller must release with SDL_free.
  char* text = SDL_GetClipboardText();
  EXPECT_STREQ(text, "p\xC3\xA3o \xE2\x82\xAC");
  SDL_free(text);

  SDL_SetClipboardText("ma\xC3\xA7\xC3\xA3 \xE2\x80\x94 fim");
  std::string pasted;
  ASSERT_TRUE(console::PasteFromClipboard(pasted, 100));
  EXPECT_EQ(pasted, "ma\xE7\xE3 \x97 fim");
  // A limit of 4 gives three characters, so the limit is not the count returned. The earlier
  // contents of pasted are replaced, not added to.
  ASSERT_TRUE(console::PasteFromClipboard(pasted, 4));
  EXPECT_EQ(pasted, "ma\xE7");
}

// Key events as SDL reports them, and the bytes a PC keyboard gives for them.
TEST_F(WindowConsoleTest, KeyEventsGiveThePcKeyboardsBytes) {
  Open();
  struct Case {
    const char* what;
    SDL_Scancode scancode;
    // The key's meaning follows the keycode, not its position: in the French case the scancode is
    // Q but the expected code is that of Alt+A, 30, and not the 16 of Alt+Q.
    SDL_Keycode keycode;
    uint16_t mod;
    // UTF-8 text that comes with the key, or null for none. AltGr with text other than the plain
    // letter gives the Alt code and then the character, as in 0, 16, '/'; if the text is just the
    // letter, the code stands alone.
    const char* text;
    // A leading 0 announces an extended key whose code follows. An empty list means that the
    // stroke must queue nothing.
    Bytes bytes;
  } cases[] = {
      {"a", SDL_SCANCODE_A, SDLK_a, KMOD_NONE, "a", {'a'}},
      {"Shift+a", SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, "A", {'A'}},
      {"accented letter", SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, KMOD_NONE, "\xC3\xA3", {0xE3}},
      {"euro sign", SDL_SCANCODE_E, SDLK_e, KMOD_MODE, "\xE2\x82\xAC", {0, 18, 0x80}},
      {"F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE, nullptr, {0, 59}},
      {"Ctrl+F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_LCTRL, nullptr, {0, 94}},
      {"Shift+F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_RSHIFT, nullptr, {0, 59}},
      {"Insert", SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_NONE, nullptr, {0, 82}},
      {"Shift+Insert", SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_LSHIFT, nullptr, {0, 254}},
      {"Ctrl+Insert", SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_LCTRL, nullptr, {0, 255}},
      {"Ctrl+Page Up", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, KMOD_RCTRL, nullptr, {0, 132}},
      {"keypad 7 without Num Lock", SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NONE, nullptr, {0, 71}},
      {"keypad 7 with Num Lock", SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM, "7", {'7'}},
      {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, nullptr, {13}},
      {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NONE, nullptr, {13}},
      {"Ctrl+Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL, nullptr, {10}},
      {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE, nullptr, {8}},
      {"Ctrl+Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_LCTRL, nullptr, {127}},
      {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, nullptr, {27}},
      {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_NONE, nullptr, {9}},
      {"Ctrl+A", SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL, nullptr, {1}},
      {"Ctrl+Shift+Z", SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL | KMOD_LSHIFT, nullptr, {26}},
      {"Ctrl+1", SDL_SCANCODE_1, SDLK_1, KMOD_LCTRL, "1", {}},
      {"Alt+F (the system's)", SDL_SCANCODE_F, SDLK_f, KMOD_LALT, "f", {}},
      {"F10 (the system's)", SDL_SCANCODE_F10, SDLK_F10, KMOD_NONE, nullptr, {}},
      {"Alt+Left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LALT, nullptr, {0, 75}},
      {"Ctrl+Alt+Q", SDL_SCANCODE_Q, SDLK_q, KMOD_LCTRL | KMOD_LALT, "q", {0, 16}},
      {"AltGr+Q with a character there", SDL_SCANCODE_Q, SDLK_q, KMOD_MODE, "/", {0, 16, '/'}},
      {"AltGr+Q with none", SDL_SCANCODE_Q, SDLK_q, KMOD_RALT, "q", {0, 16}},
      {"AltGr+2", SDL_SCANCODE_2, SDLK_2, KMOD_MODE, "\xC2\xB2", {0, 121, 0xB2}},
      {"French layout's A key", SDL_SCANCODE_Q, SDLK_a, KMOD_LALT | KMOD_LCTRL, nullptr, {0, 30}},
  };
  for (const Case& c : cases) {
    Stroke(c.scancode, c.keycode, c.mod, c.text);
    // QueuedBytes has to empty the queue, or the bytes of one case would turn up in the next.
    EXPECT_EQ(QueuedBytes(), c.bytes) << c.what;
  }
}

TEST_F(WindowConsoleTest, BrailleChordsAndTheirModeKeysWithTones) {
  Open();
  // Forgets sounds captured up to here, so that the two loops counted below belong to the mode
  // key.
  platform::CaptureClear();
  Key(true, SDL_SCANCODE_F11, SDLK_F11, KMOD_LCTRL | KMOD_LALT);
  console::PumpMessages();
  EXPECT_EQ(console::BrailleMode(), 1);
  ASSERT_EQ(platform::CapturedAudio().loops.size(), 2u);
  EXPECT_TRUE(platform::CapturedAudio().loops[1].stopped);
  Key(false, SDL_SCANCODE_F11, SDLK_F11, KMOD_LCTRL | KMOD_LALT);

  // F and D held together, then released: b. The letters they type are not characters.
  Key(true, SDL_SCANCODE_F, SDLK_f);
  Text("f");
  Key(true, SDL_SCANCODE_D, SDLK_d);
  Text("d");
  Key(false, SDL_SCANCODE_F, SDLK_f);
  // One key of the chord is still down, so nothing may be queued yet; the letter comes when the
  // last key goes up.
  EXPECT_EQ(QueuedBytes(), Bytes{});
  Key(false, SDL_SCANCODE_D, SDLK_d);
  EXPECT_EQ(QueuedBytes(), Bytes{'b'});
  // Space with F and D: Ctrl+B.
  Key(true, SDL_SCANCODE_SPACE, SDLK_SPACE);
  Text(" ");
  Key(true, SDL_SCANCODE_F, SDLK_f);
  Key(true, SDL_SCANCODE_D, SDLK_d);
  // The keys go up in the other order than in the first chord. The result is 2, the control code
  // of b, the second letter.
  Key(false, SDL_SCANCODE_D, SDLK_d);
  Key(false, SDL_SCANCODE_F, SDLK_f);
  Key(false, SDL_SCANCODE_SPACE, SDLK_SPACE);
  EXPECT_EQ(QueuedBytes(), Bytes{2});

  // Ctrl+Shift+F12 stands in for Ctrl+Alt+F12, which Linux display servers keep for
  // themselves: back to the plain keyboard with one tone.
  platform::CaptureClear();
  Stroke(SDL_SCANCODE_F12, SDLK_F12, KMOD_LCTRL | KMOD_LSHIFT);
  EXPECT_EQ(QueuedBytes(), Bytes{});
  EXPECT_EQ(console::BrailleMode(), 0);
  EXPECT_EQ(platform::CapturedAudio().loops.size(), 1u);
  // The same F key that was part of a chord must type its own letter again, which shows that the
  // mode is really off.
  Stroke(SDL_SCANCODE_F, SDLK_f, KMOD_NONE, "f");
  EXPECT_EQ(QueuedBytes(), Bytes{'f'});
}

TEST_F(WindowConsoleTest, FocusAndCloseBecomeConsoleMessages) {
  Open();
  // Opening the window may already have queued messages, and the two reads below expect to find
  // just the pushed ones, in order.
  platform::ClearMessages();
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = View().windowId;
  event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&event);
  // The same event can be reused because SDL_PushEvent copies it into the queue.
  event.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&event);
  platform::Message message;
  // Nothing pumps SDL's events first, so PeekMessage must fetch them itself. It also removes what
  // it returns, or the second call would see the lost focus again.
  ASSERT_TRUE(platform::PeekMessage(message));
  EXPECT_EQ(message.id, platform::kMsgFocusLost);
  ASSERT_TRUE(platform::PeekMessage(message));
  EXPECT_EQ(message.id, platform::kMsgClose);
}

TEST_F(WindowConsoleTest, ReadKeyWakesForAKeyTypedWhileItWaits) {
  Open();
  std::thread typist([] {
    // The delay gives ReadKey time to start waiting, so that the key has to wake it. On a slow
    // machine the key may already be queued, and the test still passes.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Stroke(SDL_SCANCODE_K, SDLK_k, KMOD_NONE, "k");
  });
  EXPECT_EQ(console::ReadKey(), 'k');
  // The thread must be joined before its object is destroyed, or the program would be terminated.
  typist.join();
}

}  // namespace
