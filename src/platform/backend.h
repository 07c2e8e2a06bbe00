// The console's back ends: what shows the 80 x 25 grid and delivers keys. The console's logic
// (buffer, cursor, colours, key queue) lives in src/console and is the same for every back end;
// a back end only draws runs of cells it is given, presents them, and posts its input as
// platform messages (see messages.h) from its input poller.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

struct Rgb {
  uint8_t r, g, b;
};
// The console's 16-colour palette; the console hands palette indexes 0-15 to DrawRun.
extern const Rgb kPalette[16];

struct WorkAreaSize {
  int width = 1024, height = 734;  // pixels of the desktop less task bars
};

// How the window back end should look; a terminal ignores it.
struct ConsoleLook {
  std::string fontFace;  // Windows-1252; empty: let the platform choose a fixed-pitch face
  int fontWidth = 0;     // pixels; 0: derived from the height
  int fontHeight = 0;
  bool showMaximized = false;
};

enum class ClipboardRead { kUnavailable, kNoText, kText };

enum class BackendKind { kHeadless, kTerminal, kWindow };

class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;
  virtual BackendKind Kind() const = 0;

  // Size of the desktop's work area, asked before Open to size the default font.
  virtual WorkAreaSize WorkArea() { return {}; }
  // Makes the grid visible (window shown, terminal in raw mode) with the given caption.
  // Input polling is registered through SetInputHooks here. False when it cannot be shown.
  virtual bool Open(const ConsoleLook& look, std::string_view title) = 0;
  // Undoes Open (terminal restored, window destroyed). Safe to call more than once.
  virtual void Close() = 0;

  // Draws count cells of one attribute starting at the 0-based screen cell (column, row).
  // cells are Windows-1252 bytes 32-255; fg and bg are palette indexes 0-15.
  virtual void DrawRun(int column, int row, std::string_view cells, uint8_t fg, uint8_t bg) = 0;
  // Moves the picture of rows 1-24 up by one row and fills the last row with palette colour bg.
  // Only asked for when scrolling by copy is configured; false: not done, repaint instead.
  virtual bool ScrollUp(uint8_t /*bg*/) { return false; }
  // Shows what was drawn since the last call.
  virtual void Present() = 0;

  // The text caret: a bar on the base line of the cell (0-based screen cell).
  virtual void ShowCaret(int column, int row) = 0;
  virtual void HideCaret() = 0;

  virtual void SetTitle(std::string_view title) = 0;  // Windows-1252
  // Plain-text clipboard, Windows-1252 at this interface. SetClipboard false: not opened.
  virtual bool SetClipboard(std::string_view text) = 0;
  virtual ClipboardRead GetClipboard(std::string& text) = 0;

  virtual bool HasFocus() = 0;
  virtual void Bell() = 0;

  // A terminal lends itself to a program started in it (a text browser, say): raw mode and the
  // console's screen are left and no key is read until TakeTerminalBack restores both and
  // repaints. false: there is nothing to lend (a window), and programs run beside the console.
  virtual bool LendTerminal() { return false; }
  virtual void TakeTerminalBack() {}
  // Whether key releases are reported (six-key Braille input needs them).
  virtual bool ReportsKeyUp() const = 0;

  // Right-button magnifier: begin keeps a copy of the picture, view shows it enlarged by
  // factor around the pointer (window pixels), end repaints normally.
  virtual void MagnifierBegin() {}
  virtual void MagnifierView(int /*x*/, int /*y*/, int /*factor*/) {}
  virtual void MagnifierEnd() {}
};

// The back end in use; nullptr until one is installed.
ConsoleBackend* Backend();
// Installs a back end, closing and freeing the previous one.
void InstallBackend(std::unique_ptr<ConsoleBackend> backend);
// Closes the back end in use (terminal restored) and keeps it installed.
void CloseBackend();

// The interactive back end for this run: the terminal when forced or when standard input is a
// terminal and no window back end is available. nullptr when neither is possible.
std::unique_ptr<ConsoleBackend> CreateInteractiveBackend(bool forceTerminal);

// Posts a key press as the keyboard would report it: a system key (Alt without Ctrl, or F10)
// as kMsgSysKeyDown, every other key as kMsgKeyDown. For back ends and tests.
void PostKeyDown(uint32_t virtualKey, uint32_t modifiers);

// Virtual-key codes of a PC keyboard used by the back ends and the console.
namespace vk {
constexpr uint32_t kCancel = 0x03;  // Break with Ctrl
constexpr uint32_t kBack = 0x08;
constexpr uint32_t kTab = 0x09;
constexpr uint32_t kReturn = 0x0D;
constexpr uint32_t kShift = 0x10;
constexpr uint32_t kControl = 0x11;
constexpr uint32_t kMenu = 0x12;  // Alt
constexpr uint32_t kEscape = 0x1B;
constexpr uint32_t kSpace = 0x20;
constexpr uint32_t kPrior = 0x21;  // Page Up
constexpr uint32_t kNext = 0x22;   // Page Down
constexpr uint32_t kEnd = 0x23;
constexpr uint32_t kHome = 0x24;
constexpr uint32_t kLeft = 0x25;
constexpr uint32_t kUp = 0x26;
constexpr uint32_t kRight = 0x27;
constexpr uint32_t kDown = 0x28;
constexpr uint32_t kInsert = 0x2D;
constexpr uint32_t kDelete = 0x2E;
constexpr uint32_t k0 = 0x30;  // digits 0x30-0x39, letters 0x41-0x5A
constexpr uint32_t kA = 0x41;
constexpr uint32_t kF1 = 0x70;  // F1-F12 are 0x70-0x7B
constexpr uint32_t kF4 = 0x73;
constexpr uint32_t kF10 = 0x79;
constexpr uint32_t kF11 = 0x7A;
constexpr uint32_t kF12 = 0x7B;
}  // namespace vk

}  // namespace platform
