/*
 * Shows the console's character grid in an SDL window and turns SDL events into console messages.
 * Drawing calls change only a picture in memory; Present copies the changed parts to the window
 * surface and lays the caret over them, or repaints everything after a resize or while magnifying.
 * Input is taken in Poll, which the console reaches through a hook that Open installs and Close
 * removes; it also blinks the caret. Another thread ends a waiting Poll through the wake hook,
 * which pushes an SDL event and shares its state in a few atomics. MakeWindowBackend must have run
 * before Open can be called.
 */
#include "platform/window_backend.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/display_loss.h"
#include "platform/messages.h"
#include "platform/text_encoding.h"
#include "platform/window_backend_keys.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCaretBlinkMs = 530;
constexpr int kCaretHeight = 2;
constexpr int kMinCols = 16;
constexpr int kMinRows = 4;

// The wake-up of a waiting poll, reachable from any thread.
struct WakeState {
  // Zero until MakeWindowBackend has registered an SDL event type; no window is created while it
  // is zero.
  std::atomic<uint32_t> eventType{0};
  // True from the push of a wake event until Handle takes it, so a burst of posts puts a single
  // event in SDL's queue.
  std::atomic<bool> pending{false};
  std::atomic<std::thread::id> mainThread{};
};
WakeState wake;

class WindowBackend;
// The hooks are plain functions without an object, so they find the window here. Set only between
// Open and Close.
WindowBackend* openWindow = nullptr;

SDL_Rect ToSdl(const PixelRect& r) { return SDL_Rect{r.x, r.y, r.w, r.h}; }

// Linux display servers keep Ctrl+Alt+F1 ... F12 for switching consoles, so the keys that
// change the Braille mode and start the screen review never arrive there; Ctrl+Shift+F9,
// F11 and F12 stand in for them.
uint32_t BrailleSwitchBits(uint32_t virtualKey, uint32_t bits) {
  // kF1 + 8 is F9. Ctrl+Shift+F9 comes out as Ctrl+Alt with Shift dropped; a combination that
  // already holds Alt passes unchanged.
  const bool switchKey = virtualKey == vk::kF1 + 8 || virtualKey == vk::kF11 || virtualKey == vk::kF12;
  if (switchKey && (bits & kModCtrl) && (bits & kModShift) && !(bits & kModAlt)) return kModCtrl | kModAlt;
  return bits;
}

class WindowBackend final : public ConsoleBackend {
 public:
  // Takes ownership of the window and of the video subsystem reference its maker acquired; the
  // destructor releases both, after Close has freed the surface.
  explicit WindowBackend(SDL_Window* window) : window_(window) {}
  ~WindowBackend() override {
    Close();
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  BackendKind Kind() const override { return BackendKind::kWindow; }

  WorkAreaSize WorkArea() override {
    SDL_Rect area{};
    if (SDL_GetDisplayUsableBounds(DisplayIndex(), &area) == 0 && area.w > 0 && area.h > 0) return {area.w, area.h};
    return {};
  }

  bool Open(const ConsoleLook& look, std::string_view title) override {
    if (open_) return true;
    if (!window_ || !font_.Open(look)) return false;
    picture_ = std::make_unique<CellPicture>(font_);
    // SDL does not copy these pixels: the surface is a view of picture_'s memory, four bytes a
    // pixel, so it must be freed before picture_ is replaced. Close does that, and Open returns
    // early while the window is open.
    pictureSurface_ = SDL_CreateRGBSurfaceWithFormatFrom(picture_->Pixels(), picture_->Width(), picture_->Height(), 32,
                                                         picture_->Width() * 4, SDL_PIXELFORMAT_RGB888);
    if (!pictureSurface_) return false;

    // The window is as large as the text; maximized it is exactly that large, up to the
    // screen, and it may be made smaller down to 16 x 4 cells.
    const CellMetrics& cell = font_.Metrics();
    int maxWidth = picture_->Width(), maxHeight = picture_->Height();
    SDL_Rect area{};
    if (SDL_GetDisplayUsableBounds(DisplayIndex(), &area) == 0 && area.w > 0 && area.h > 0) {
      maxWidth = std::min(maxWidth, area.w);
      maxHeight = std::min(maxHeight, area.h);
    }
    SDL_SetWindowSize(window_, picture_->Width(), picture_->Height());
    // Limited by the maximum, so that the minimum cannot exceed it on a small screen. With cells
    // of 10 x 20 pixels the minimum is 160 x 80.
    SDL_SetWindowMinimumSize(window_, std::min(kMinCols * cell.width, maxWidth), std::min(kMinRows * cell.height, maxHeight));
    SDL_SetWindowMaximumSize(window_, maxWidth, maxHeight);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED_DISPLAY(DisplayIndex()), SDL_WINDOWPOS_CENTERED_DISPLAY(DisplayIndex()));
    SetTitle(title);

    open_ = true;
    openWindow = this;
    // Set before the hooks go in, because WakeHook compares against it to tell the main thread
    // from the others.
    wake.mainThread = std::this_thread::get_id();
    SetInputHooks(&PollHook, &WakeHook);
    SDL_ShowWindow(window_);
    if (look.showMaximized) SDL_MaximizeWindow(window_);
    SDL_RaiseWindow(window_);
    SDL_StartTextInput();
    fullRedraw_ = true;
    return true;
  }

  void Close() override {
    // Makes a second call harmless: the destructor closes again whatever the owner did before.
    if (!open_) return;
    open_ = false;
    openWindow = nullptr;
    SetInputHooks(nullptr, nullptr);
    SDL_StopTextInput();
    SDL_HideWindow(window_);
    if (pictureSurface_) SDL_FreeSurface(pictureSurface_);
    pictureSurface_ = nullptr;
  }

  void DrawRun(int column, int row, std::string_view cells, uint8_t fg, uint8_t bg) override {
    if (picture_) picture_->DrawRun(column, row, cells, fg, bg);
  }

  // The picture is ours, so moving it is always possible, whatever covers the window.
  bool ScrollUp(uint8_t bg) override {
    if (!picture_) return false;
    picture_->ScrollUp(bg);
    return true;
  }

  void Present() override {
    if (!open_) return;
    // Fetched anew each time, since SDL invalidates the window surface when the window changes
    // size.
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (!target) return;
    ++presents_;
    // Only the partial path below uses this area; the magnified and full paths repaint the whole
    // window anyway.
    const PixelRect dirty = picture_->TakeDirty();
    const PixelRect whole{0, 0, target->w, target->h};
    if (magnifying_) {
      DrawMagnified(target);
      SDL_UpdateWindowSurface(window_);
      lastUpdate_ = whole;
      return;
    }
    if (fullRedraw_) {
      fullRedraw_ = false;
      // Black where the window is larger than the grid; the picture covers the rest.
      const Uint32 black = SDL_MapRGB(target->format, 0, 0, 0);
      // Both strips reach past the window and SDL clips them. With a picture 800 wide in a window
      // 1000 wide, the right strip starts at 800 and fills 200 columns; in a smaller window it
      // lies outside and fills nothing.
      SDL_Rect right{picture_->Width(), 0, target->w, target->h}, below{0, picture_->Height(), target->w, target->h};
      SDL_FillRect(target, &right, black);
      SDL_FillRect(target, &below, black);
      SDL_BlitSurface(pictureSurface_, nullptr, target, nullptr);
      caretOnScreen_ = {};
      DrawCaret(target, whole);
      SDL_UpdateWindowSurface(window_);
      lastUpdate_ = whole;
      return;
    }
    // Room for the most one pass can add: the changed area, the old caret and the new caret.
    SDL_Rect updates[3];
    int count = 0;
    auto restore = [&](const PixelRect& rect) {
      const PixelRect shown = Intersection(rect, whole);
      if (shown.Empty()) return;
      SDL_Rect from = ToSdl(shown), to = ToSdl(shown);
      // The blit writes its clipped rectangle back into its destination argument, so the update
      // list gets a fresh copy of the area instead.
      SDL_BlitSurface(pictureSurface_, &from, target, &to);
      updates[count++] = ToSdl(shown);
    };
    restore(dirty);
    // The old caret is wiped before the new one is drawn, because drawing inverts pixels: a second
    // inversion on the same cell would erase the caret instead of showing it.
    if (!caretOnScreen_.Empty()) restore(caretOnScreen_);
    caretOnScreen_ = {};
    const PixelRect caret = DrawCaret(target, whole);
    if (!caret.Empty()) updates[count++] = ToSdl(caret);
    if (count > 0) SDL_UpdateWindowSurfaceRects(window_, updates, count);
    lastUpdate_ = {};
    for (int i = 0; i < count; ++i) lastUpdate_ = Union(lastUpdate_, {updates[i].x, updates[i].y, updates[i].w, updates[i].h});
  }

  void ShowCaret(int column, int row) override {
    caretShown_ = true;
    caretColumn_ = column;
    caretRow_ = row;
    // Each call restarts the blink in its lit half, so a caret that keeps moving stays visible.
    // Nothing is drawn until the next Present.
    caretLit_ = true;
    nextBlink_ = Clock::now() + std::chrono::milliseconds(kCaretBlinkMs);
  }

  void HideCaret() override {
    caretShown_ = false;
    Present();
  }

  void SetTitle(std::string_view title) override {
    if (window_) SDL_SetWindowTitle(window_, Cp1252ToUtf8(title).c_str());
  }

  bool SetClipboard(std::string_view text) override { return SDL_SetClipboardText(Cp1252ToUtf8(text).c_str()) == 0; }

  ClipboardRead GetClipboard(std::string& text) override {
    if (!SDL_HasClipboardText()) return ClipboardRead::kNoText;
    char* utf8 = SDL_GetClipboardText();
    if (!utf8) return ClipboardRead::kUnavailable;
    // Characters outside Windows-1252 arrive as "?". Malformed UTF-8 gives an empty text, still
    // reported as kText.
    text = Utf8ToCp1252(utf8);
    SDL_free(utf8);
    return ClipboardRead::kText;
  }

  bool HasFocus() override { return open_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0; }

  // There is no system sound to ask for; the taskbar entry flashes.
  void Bell() override {
    if (open_) SDL_FlashWindow(window_, SDL_FLASH_BRIEFLY);
  }

  bool ReportsKeyUp() const override { return true; }

  void MagnifierBegin() override { magnifying_ = true; }

  void MagnifierView(int x, int y, int factor) override {
    if (!magnifying_) return;
    pointerX_ = x;
    pointerY_ = y;
    // Kept at 1 or more, so the view is not asked for a zero or negative enlargement.
    factor_ = std::max(1, factor);
    Present();
  }

  void MagnifierEnd() override {
    magnifying_ = false;
    // The enlarged image covered the whole window, so restoring only the changed cells would leave
    // pieces of it behind.
    fullRedraw_ = true;
    Present();
  }

  // The picture and font pointers stay owned by this object; they must not be kept past its life,
  // nor the picture past a new Open.
  WindowView View() const {
    return {picture_.get(), &font_, window_ ? SDL_GetWindowID(window_) : 0, presents_, lastUpdate_};
  }

  // A negative timeout waits without limit and zero only looks. The wait is cut short at the next
  // blink: with 1000 ms asked and 200 ms left to the blink it waits 200, so a return does not mean
  // that the timeout ran out or that a message came.
  void Poll(int timeoutMs) {
    int wait = timeoutMs;
    if (caretShown_) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(nextBlink_ - Clock::now()).count();
      // An overdue blink gives a negative remainder, which the wait below would take as no limit;
      // it becomes 0 instead.
      const int untilBlink = static_cast<int>(std::max<int64_t>(0, left));
      if (wait < 0 || untilBlink < wait) wait = untilBlink;
    }
    SDL_Event event;
    int got = wait == 0 ? SDL_PollEvent(&event) : wait < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, wait);
    // Empties the whole queue before returning, and stops if the window is closed meanwhile.
    while (got && open_) {
      Handle(event);
      got = SDL_PollEvent(&event);
    }
    if (open_ && caretShown_ && Clock::now() >= nextBlink_) {
      caretLit_ = !caretLit_;
      // Counted from now, not from the missed moment, so a long pause causes one toggle and not a
      // series of them.
      nextBlink_ = Clock::now() + std::chrono::milliseconds(kCaretBlinkMs);
      Present();
    }
  }

 private:
  static void PollHook(int timeoutMs) {
    if (openWindow) openWindow->Poll(timeoutMs);
  }
  // Any thread. The main thread never needs waking: it is not waiting while it posts.
  static void WakeHook() {
    if (std::this_thread::get_id() == wake.mainThread.load()) return;
    // The exchange returns the previous value, so only the first of several posting threads pushes
    // an event.
    if (wake.pending.exchange(true)) return;
    SDL_Event event{};
    event.type = wake.eventType;
    SDL_PushEvent(&event);
  }

  int DisplayIndex() const {
    const int index = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    // SDL reports failure as a negative index; the first display stands in.
    return index < 0 ? 0 : index;
  }

  // The caret (a bar on the base line of the cursor cell) inverted on the window's pixels
  // while it is lit; returns where it was drawn.
  PixelRect DrawCaret(SDL_Surface* target, const PixelRect& whole) {
    if (!caretShown_ || !caretLit_) return {};
    const CellMetrics& cell = font_.Metrics();
    // With cells of 10 x 20 and an ascent of 16, column 3, row 2 gives a bar at x 30, y 2 * 20 +
    // 16 = 56, 10 wide and 2 high.
    const PixelRect bar{caretColumn_ * cell.width, caretRow_ * cell.height + cell.ascent, cell.width, kCaretHeight};
    const PixelRect shown = Intersection(Intersection(bar, whole), {0, 0, picture_->Width(), picture_->Height()});
    if (shown.Empty()) return {};
    if (target->format->BytesPerPixel == 4 && SDL_LockSurface(target) == 0) {
      for (int y = shown.y; y < shown.y + shown.h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target->pixels) + y * target->pitch);
        // Flips the three colour bytes and leaves the top byte alone, so the bar shows on light
        // and dark cells alike.
        for (int x = shown.x; x < shown.x + shown.w; ++x) row[x] ^= 0x00FFFFFF;
      }
      SDL_UnlockSurface(target);
    } else {
      // With another pixel size, or when the lock fails, a white bar replaces the inversion.
      // Present removes either kind by copying the picture back.
      SDL_Rect r = ToSdl(shown);
      SDL_FillRect(target, &r, SDL_MapRGB(target->format, 255, 255, 255));
    }
    caretOnScreen_ = shown;
    return shown;
  }

  // The picture around the pointer, enlarged onto the whole window.
  void DrawMagnified(SDL_Surface* target) {
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    caretOnScreen_ = {};
    const PixelRect source = MagnifierSource(pointerX_, pointerY_, target->w, target->h, factor_);
    if (source.Empty()) return;
    // The source area may reach past the picture; only the overlap is copied, and the rest of the
    // window keeps the black fill.
    const PixelRect part = Intersection(source, {0, 0, picture_->Width(), picture_->Height()});
    if (part.Empty()) return;
    const double scaleX = static_cast<double>(target->w) / source.w;
    const double scaleY = static_cast<double>(target->h) / source.h;
    SDL_Rect from = ToSdl(part);
    // The overlap keeps its place within the source. If a source 400 wide starts at -50 and the
    // window is 800 wide, the scale is 2 and the picture starts at (0 + 50) * 2 = 100. Adding 0.5
    // rounds to the nearest pixel.
    SDL_Rect to{static_cast<int>((part.x - source.x) * scaleX + 0.5), static_cast<int>((part.y - source.y) * scaleY + 0.5),
                static_cast<int>(part.w * scaleX + 0.5), static_cast<int>(part.h * scaleY + 0.5)};
    SDL_BlitScaled(pictureSurface_, &from, target, &to);
  }

  void Handle(const SDL_Event& event) {
    // The type is known only at run time, so it cannot be a case label. The event carries no data:
    // its arrival is what ends the wait, and clearing the flag lets the next post push another.
    if (event.type == wake.eventType) {
      wake.pending = false;
      return;
    }
    switch (event.type) {
      case SDL_QUIT:  // a signal to end, as Ctrl+Break would
        PostMessage({kMsgQuit, 0, 0});
        break;
      case SDL_WINDOWEVENT:
        HandleWindowEvent(event.window);
        break;
      case SDL_KEYDOWN: {
        const SDL_Keysym& key = event.key.keysym;
        // SDL's text event names neither key nor modifiers, so they are kept from the latest key
        // press for SDL_TEXTINPUT.
        lastKeycode_ = key.sym;
        lastMod_ = key.mod;
        const uint32_t virtualKey = WindowVirtualKey(key.scancode, key.sym, key.mod);
        const uint32_t bits = BrailleSwitchBits(virtualKey, WindowModifierBits(key.mod));
        if (virtualKey != 0) PostKeyDown(virtualKey, bits);
        // One press can post both a key message and a character. Text that SDL composes comes
        // separately, through SDL_TEXTINPUT.
        if (const uint8_t c = WindowControlCharacter(virtualKey, key.sym, key.mod)) PostMessage({kMsgChar, c, bits});
        break;
      }
      case SDL_KEYUP: {
        const SDL_Keysym& key = event.key.keysym;
        const uint32_t virtualKey = WindowVirtualKey(key.scancode, key.sym, key.mod);
        const uint32_t bits = BrailleSwitchBits(virtualKey, WindowModifierBits(key.mod));
        // Releases of system keys (Alt alone, F10) belong to the system, as their presses do.
        const bool systemKey = ((bits & kModAlt) && !(bits & kModCtrl)) || virtualKey == vk::kF10;
        // Releasing a key with Alt alone held posts nothing, while with Ctrl+Alt held it is
        // posted, unless the key is F10.
        if (virtualKey != 0 && !systemKey) PostMessage({kMsgKeyUp, virtualKey, bits});
        break;
      }
      case SDL_TEXTINPUT: {
        if (!WindowTextIsCharacter(event.text.text, lastKeycode_, lastMod_)) break;
        const uint32_t bits = WindowModifierBits(lastMod_);
        // One event may hold several characters, and each becomes its own message; malformed text
        // converts to nothing and posts none.
        for (char c : Utf8ToCp1252(event.text.text)) {
          const auto byte = static_cast<uint8_t>(c);
          // Control characters are posted from SDL_KEYDOWN, so they are left out here.
          if (byte >= 32) PostMessage({kMsgChar, byte, bits});
        }
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_RIGHT) PostMessage({kMsgRightDown, event.button.x, event.button.y});
        break;
      case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_RIGHT) PostMessage({kMsgRightUp, event.button.x, event.button.y});
        break;
      case SDL_MOUSEMOTION:
        // Only the magnifier follows the pointer, and only while the right button is held.
        if (event.motion.state & SDL_BUTTON_RMASK) PostMessage({kMsgMouseMove, event.motion.x, event.motion.y});
        break;
      default:
        break;
    }
  }

  void HandleWindowEvent(const SDL_WindowEvent& event) {
    if (event.windowID != SDL_GetWindowID(window_)) return;
    switch (event.event) {
      case SDL_WINDOWEVENT_CLOSE:
        PostMessage({kMsgClose, 0, 0});
        break;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        PostMessage({kMsgFocusGained, 0, 0});
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
        PostMessage({kMsgFocusLost, 0, 0});
        break;
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
      case SDL_WINDOWEVENT_MAXIMIZED:
      case SDL_WINDOWEVENT_RESTORED:
        // The picture is kept here, so the window repaints itself without the console.
        fullRedraw_ = true;
        Present();
        break;
      default:
        break;
    }
  }

  SDL_Window* window_ = nullptr;
  bool open_ = false;
  // Declared before picture_, which is built from it: members are destroyed in reverse order, so
  // the font outlives the picture.
  CellFont font_;
  std::unique_ptr<CellPicture> picture_;
  SDL_Surface* pictureSurface_ = nullptr;  // over picture_'s pixels
  bool fullRedraw_ = true;
  int presents_ = 0;
  PixelRect lastUpdate_;

  bool caretShown_ = false;
  bool caretLit_ = false;
  int caretColumn_ = 0, caretRow_ = 0;
  Clock::time_point nextBlink_{};
  // Where caret pixels now lie on the window, empty when there are none; Present needs it to wipe
  // them.
  PixelRect caretOnScreen_;

  bool magnifying_ = false;
  int pointerX_ = 0, pointerY_ = 0, factor_ = 2;

  int lastKeycode_ = 0;
  uint16_t lastMod_ = 0;
};

}  // namespace

bool WindowDisplayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as no display.
    if (value && *value) return true;
  }
  return false;
}

std::unique_ptr<ConsoleBackend> MakeWindowBackend() {
  // Closing the window is the console's close message, never a quit of its own.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // The grid is drawn in memory and only changed cells are handed over: the display's own
  // shared-memory framebuffer does that directly, while a GL-backed one (a software GL
  // without a graphics card) costs several milliseconds per full repaint.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // From here on a failure must give the video subsystem back; on success the backend's destructor
  // does so.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  // Registered once and kept for later backends, as SDL has a limited supply of event types and
  // does not take them back. When none is left the type stays 0 and no window is made.
  if (wake.eventType == 0) {
    const Uint32 type = SDL_RegisterEvents(1);
    if (type != static_cast<Uint32>(-1)) wake.eventType = type;
  }
  SDL_Window* window = nullptr;
  if (wake.eventType != 0 && !FindConsoleFont("").path.empty()) {
    // Created hidden at a provisional size; Open sets the real size from the font's cells and then
    // shows it.
    window = SDL_CreateWindow("Tavirel", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640, 400,
                              SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  }
  if (!window) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  EndOnDisplayLoss();
  return std::make_unique<WindowBackend>(window);
}

WindowView OpenWindowView() { return openWindow ? openWindow->View() : WindowView{}; }

}  // namespace platform
