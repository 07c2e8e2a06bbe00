/*
 * Plays the window and keyboard so that tests can script input and inspect output. Drawing calls
 * land in the global screen, which the getters read; input functions post messages to the queue.
 * Open registers Poll and Wake as the input hooks, and Poll is where delayed input arrives: due
 * focus changes and texts kept for an idle moment. UseHeadlessBackend must come first, since it
 * resets the screen and installs the back end. The wakeup state has a lock because Wake may run on
 * other threads; the screen has none.
 */
#include "platform/headless_backend.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/backend.h"
#include "platform/messages.h"

namespace platform {
namespace {

constexpr int kCols = 80;
constexpr int kRows = 25;

// Cells are stored row by row, the cell at a zero-based column and row being at row * kCols +
// column. The caret is zero-based as well; its getters add one.
struct HeadlessScreen {
  std::array<char, kCols * kRows> chars{};
  std::array<uint8_t, kCols * kRows> fg{};
  std::array<uint8_t, kCols * kRows> bg{};
  bool opened = false;
  bool focused = true;
  int presents = 0;
  int draws = 0;
  int bells = 0;
  bool caretShown = false;
  int caretColumn = 0, caretRow = 0;
  std::string title;
  std::string clipboard;
  bool clipboardHasText = false;
  bool clipboardAvailable = true;
  bool lendsTerminal = false;
  bool terminalLent = false;
  int terminalTakenBack = 0;
};

struct FocusChange {
  std::chrono::steady_clock::time_point when;
  bool focused;
};

// The waker may be called from any thread; the poller waits on this.
struct Wakeup {
  std::mutex lock;
  std::condition_variable signal;
  // Stays set until a poll clears it, so a wake that comes just before the wait is not lost.
  bool woken = false;
  int starvationLimitMs = 20000;
  std::deque<std::string> idleBatches;
};

HeadlessScreen screen;
Wakeup wakeup;
// Kept sorted by time, as ApplyDueFocusChanges looks only at the front.
std::vector<FocusChange> focusChanges;  // main thread only

void ApplyDueFocusChanges() {
  const auto now = std::chrono::steady_clock::now();
  while (!focusChanges.empty() && focusChanges.front().when <= now) {
    const bool focused = focusChanges.front().focused;
    focusChanges.erase(focusChanges.begin());
    HeadlessFocus(focused);
  }
}

void Wake() {
  {
    std::lock_guard<std::mutex> guard(wakeup.lock);
    wakeup.woken = true;
  }
  wakeup.signal.notify_all();
}

// A negative timeout waits without limit, zero does not wait, a positive one waits at most that
// many milliseconds. Focus changes are applied before the lock is taken, and typing below happens
// after it is released, because posting messages may call Wake, which needs the same lock.
void Poll(int timeoutMs) {
  ApplyDueFocusChanges();
  std::unique_lock<std::mutex> guard(wakeup.lock);
  // A batch goes out only on a wait without limit with an empty queue, one per poll; by then the
  // program has taken all earlier input from the queue.
  if (timeoutMs < 0 && !wakeup.idleBatches.empty() && PendingMessageCount() == 0) {
    std::string batch = std::move(wakeup.idleBatches.front());
    wakeup.idleBatches.pop_front();
    guard.unlock();
    HeadlessType(batch);
    return;
  }
  if (timeoutMs == 0) {
    wakeup.woken = false;
    return;
  }
  if (!focusChanges.empty()) {
    // Wake in time for the next scheduled focus change.
    const auto due = std::chrono::duration_cast<std::chrono::milliseconds>(focusChanges.front().when -
                                                                           std::chrono::steady_clock::now());
    // At least 1: less than a millisecond left rounds down to 0, and 0 would fall into the wait
    // without limit below.
    const int dueMs = std::max(1, static_cast<int>(due.count()));
    // A limitless wait with a change due in 30 ms becomes a wait of 30 ms; the change itself is
    // applied by the next poll.
    if (timeoutMs < 0 || dueMs < timeoutMs) timeoutMs = dueMs;
  }
  if (timeoutMs > 0) {
    wakeup.signal.wait_for(guard, std::chrono::milliseconds(timeoutMs), [] { return wakeup.woken; });
  } else if (wakeup.starvationLimitMs <= 0) {
    wakeup.signal.wait(guard, [] { return wakeup.woken; });
  } else if (!wakeup.signal.wait_for(guard, std::chrono::milliseconds(wakeup.starvationLimitMs),
                                     [] { return wakeup.woken; })) {
    std::fprintf(stderr, "headless console: waited %d ms for input the test never sent\n",
                 wakeup.starvationLimitMs);
    std::abort();
  }
  wakeup.woken = false;
}

class HeadlessBackend final : public ConsoleBackend {
 public:
  BackendKind Kind() const override { return BackendKind::kHeadless; }
  bool Open(const ConsoleLook&, std::string_view title) override {
    screen.opened = true;
    screen.title = std::string(title);
    SetInputHooks(&Poll, &Wake);
    return true;
  }
  void Close() override {
    // A second Close does nothing, so it cannot take away hooks set since.
    if (!screen.opened) return;
    screen.opened = false;
    SetInputHooks(nullptr, nullptr);
  }
  void DrawRun(int column, int row, std::string_view cells, uint8_t fg, uint8_t bg) override {
    ++screen.draws;
    if (row < 0 || row >= kRows) return;
    for (size_t i = 0; i < cells.size(); ++i) {
      int c = column + static_cast<int>(i);
      // Cells are clipped one by one: "abcd" at column -2 leaves c in column 0 and d in column 1.
      if (c < 0 || c >= kCols) continue;
      screen.chars[row * kCols + c] = cells[i];
      screen.fg[row * kCols + c] = fg;
      screen.bg[row * kCols + c] = bg;
    }
  }
  void Present() override { ++screen.presents; }
  void ShowCaret(int column, int row) override {
    screen.caretShown = true;
    screen.caretColumn = column;
    screen.caretRow = row;
  }
  void HideCaret() override { screen.caretShown = false; }
  void SetTitle(std::string_view title) override { screen.title = std::string(title); }
  bool SetClipboard(std::string_view text) override {
    if (!screen.clipboardAvailable) return false;
    screen.clipboard = std::string(text);
    screen.clipboardHasText = true;
    return true;
  }
  ClipboardRead GetClipboard(std::string& text) override {
    if (!screen.clipboardAvailable) return ClipboardRead::kUnavailable;
    if (!screen.clipboardHasText) return ClipboardRead::kNoText;
    text = screen.clipboard;
    return ClipboardRead::kText;
  }
  bool HasFocus() override { return screen.focused; }
  void Bell() override { ++screen.bells; }
  bool LendTerminal() override {
    if (!screen.lendsTerminal) return false;
    screen.terminalLent = true;
    return true;
  }
  void TakeTerminalBack() override {
    // Only a lent terminal can be taken back, so repeated calls count once for each loan.
    if (!screen.terminalLent) return;
    screen.terminalLent = false;
    ++screen.terminalTakenBack;
  }
  bool ReportsKeyUp() const override { return true; }
};

// Gives the virtual key for a byte, or 0 when it has none here. 'C' gives kA + 2 and adds Shift to
// modifiers, which only capitals change.
uint32_t KeyOf(uint8_t c, uint32_t& modifiers) {
  if (c >= 'a' && c <= 'z') return vk::kA + (c - 'a');
  if (c >= 'A' && c <= 'Z') {
    modifiers |= kModShift;
    return vk::kA + (c - 'A');
  }
  if (c >= '0' && c <= '9') return vk::k0 + (c - '0');
  if (c == ' ') return vk::kSpace;
  if (c == 13) return vk::kReturn;
  if (c == 8) return vk::kBack;
  if (c == 27) return vk::kEscape;
  if (c == 9) return vk::kTab;
  return 0;
}

// Turns one-based coordinates into a cell index: column 80, row 25 gives 24 * 80 + 79 = 1999, the
// last cell. Coordinates off the grid give 0, which keeps the array access in bounds.
size_t Index(int column, int row) {
  if (column < 1 || column > kCols || row < 1 || row > kRows) return 0;
  return static_cast<size_t>((row - 1) * kCols + (column - 1));
}

}  // namespace

// Starts a test from fresh state, except that the starvation limit stays as last set.
void UseHeadlessBackend() {
  screen = HeadlessScreen{};
  focusChanges.clear();
  screen.chars.fill(' ');
  screen.fg.fill(7);
  ClearMessages();
  {
    std::lock_guard<std::mutex> guard(wakeup.lock);
    wakeup.woken = false;
    wakeup.idleBatches.clear();
  }
  InstallBackend(std::make_unique<HeadlessBackend>());
}

void HeadlessKeyDown(uint32_t virtualKey, uint32_t modifiers) { PostKeyDown(virtualKey, modifiers); }

void HeadlessKeyUp(uint32_t virtualKey, uint32_t modifiers) {
  PostMessage({kMsgKeyUp, static_cast<int64_t>(virtualKey), static_cast<int64_t>(modifiers)});
}

void HeadlessChar(uint8_t character, uint32_t modifiers) {
  PostMessage({kMsgChar, character, static_cast<int64_t>(modifiers)});
}

void HeadlessPress(uint32_t virtualKey, uint32_t modifiers, uint8_t character) {
  HeadlessKeyDown(virtualKey, modifiers);
  if (character != 0) HeadlessChar(character, modifiers);
  HeadlessKeyUp(virtualKey, modifiers);
}

void HeadlessType(std::string_view text) {
  for (unsigned char c : text) {
    uint32_t modifiers = 0;
    uint32_t key = KeyOf(c, modifiers);
    if (key != 0) {
      HeadlessPress(key, modifiers, c);
    } else {
      HeadlessChar(c);
    }
  }
}

void HeadlessTypeWhenIdle(std::string_view text) {
  std::lock_guard<std::mutex> guard(wakeup.lock);
  wakeup.idleBatches.emplace_back(text);
}

void HeadlessFocus(bool focused) {
  screen.focused = focused;
  PostMessage({focused ? kMsgFocusGained : kMsgFocusLost, 0, 0});
}

void HeadlessFocusAfter(int milliseconds, bool focused) {
  const FocusChange change{std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds), focused};
  // Passing entries with an equal time keeps changes due together in the order they were asked
  // for.
  auto at = focusChanges.begin();
  while (at != focusChanges.end() && at->when <= change.when) ++at;
  focusChanges.insert(at, change);
}

void HeadlessLendsTerminal(bool lends) { screen.lendsTerminal = lends; }
bool HeadlessTerminalLent() { return screen.terminalLent; }
int HeadlessTerminalTakenBack() { return screen.terminalTakenBack; }

// Blanks at the end are kept, so a valid row has 80 characters; a row off the grid gives an empty
// string.
std::string HeadlessRow(int row) {
  if (row < 1 || row > kRows) return std::string();
  return std::string(screen.chars.data() + (row - 1) * kCols, kCols);
}

uint8_t HeadlessForeground(int column, int row) { return screen.fg[Index(column, row)]; }
uint8_t HeadlessBackground(int column, int row) { return screen.bg[Index(column, row)]; }
bool HeadlessOpened() { return screen.opened; }
int HeadlessPresentCount() { return screen.presents; }
int HeadlessDrawCount() { return screen.draws; }
int HeadlessBellCount() { return screen.bells; }
bool HeadlessCaretShown() { return screen.caretShown; }
int HeadlessCaretColumn() { return screen.caretColumn + 1; }
int HeadlessCaretRow() { return screen.caretRow + 1; }
std::string HeadlessTitle() { return screen.title; }

void HeadlessSetClipboard(std::string_view text, bool hasText, bool available) {
  screen.clipboard = std::string(text);
  screen.clipboardHasText = hasText;
  screen.clipboardAvailable = available;
}

std::string HeadlessClipboard() { return screen.clipboard; }

// Taken under the lock because Poll reads the limit while holding it.
void HeadlessSetStarvationLimit(int milliseconds) {
  std::lock_guard<std::mutex> guard(wakeup.lock);
  wakeup.starvationLimitMs = milliseconds;
}

}  // namespace platform
