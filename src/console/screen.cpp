// The screen buffer, cursor, colours, painting, title, clipboard, date and time, and the ends
// of the program.
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>

#include "console/console.h"
#include "console/internal.h"
#include "console/keyboard.h"
#include "console/settings.h"
#include "platform/backend.h"
#include "platform/paths.h"
#include "platform/text_encoding.h"

namespace console {

// The low four bits hold the logical foreground colour and the high four the background, so 0x07
// is colour 7 on colour 0. The value is stored with each cell as it is written, so a change
// affects later output and leaves the cells already shown as they are.
uint8_t TextAttr = 0x07;
WindowRect TextWindow;

namespace {

// A title of 150 characters is cut to 140 and then gains "...", so the stored title can reach 143.
constexpr size_t kMaxTitle = 140;
constexpr size_t kMaxInitialTitle = 79;

// The picture is kept here and painted from here: chars and attrs are parallel grids over the
// whole screen, row after row. The cursor is counted from 0 inside TextWindow, so it must go
// through CellIndex before it can address a cell.
struct ScreenState {
  std::array<uint8_t, ScreenCols * ScreenRows> chars;
  std::array<uint8_t, ScreenCols * ScreenRows> attrs;
  int cursorCol = 0;
  int cursorRow = 0;
  bool exists = false;
  // Set while InitConsole works, so that a call arriving in the meantime returns at once instead
  // of opening a second console.
  bool creating = false;
  bool ignoring = false;  // after ConsoleExit: the window reacts to nothing
  bool runtimeError = false;
  bool magnifierActive = false;
  uint64_t changes = 0;  // cells written, cleared or scrolled
  std::string title;
  WaveDoneProc waveDone = nullptr;
  SynthWakeProc synthWake = nullptr;

  ScreenState() {
    chars.fill(' ');
    attrs.fill(0x07);
  }
};
ScreenState screen;

// Kept outside ScreenState so that ResetConsole does not clear it; otherwise the next ConsoleStart
// would register ConsoleExit with atexit a second time.
bool exitRegistered = false;
std::string programName = "Tavirel";  // how the console's own messages name the program

// TextWindow as cells that lie on the screen, whatever a caller stored in it.
WindowRect Window() {
  WindowRect w = TextWindow;
  if (w.Left < 0) w.Left = 0;
  if (w.Top < 0) w.Top = 0;
  if (w.Right > ScreenCols - 1) w.Right = ScreenCols - 1;
  if (w.Bottom > ScreenRows - 1) w.Bottom = ScreenRows - 1;
  // A right edge left of the left edge gives one column, and the same holds for rows, so
  // WindowWidth and WindowHeight return at least 1.
  if (w.Right < w.Left) w.Right = w.Left;
  if (w.Bottom < w.Top) w.Bottom = w.Top;
  return w;
}
int WindowWidth() { return Window().Right - Window().Left + 1; }
int WindowHeight() { return Window().Bottom - Window().Top + 1; }

// Turns a window position into an index of the whole-screen grid. On an 80-column screen with the
// window at Left 10 and Top 2, column 3 of row 1 is (2 + 1) * 80 + 10 + 3 = 253. The caller must
// pass a cell inside the window.
size_t CellIndex(int windowCol, int windowRow) {
  const WindowRect w = Window();
  return static_cast<size_t>((w.Top + windowRow) * ScreenCols + w.Left + windowCol);
}

uint8_t PaletteOf(int logical) {
  // Entries come from the settings file and may be any byte, so one above 15 falls back to palette
  // colour 0.
  uint8_t index = ColorMap[logical & 0x0F];
  return index > 15 ? 0 : index;
}

// Draws the cells [from, to) of a window row, one call per run of one attribute.
void PaintSpan(int from, int to, int row) {
  platform::ConsoleBackend* backend = platform::Backend();
  // An empty span is normal here: LineFeed and WriteText pass one when nothing on the row has
  // changed.
  if (!backend || to <= from) return;
  const WindowRect w = Window();
  int col = from;
  while (col < to) {
    const uint8_t attr = screen.attrs[CellIndex(col, row)];
    int end = col + 1;
    while (end < to && screen.attrs[CellIndex(end, row)] == attr) ++end;
    // The cells of one row are adjacent in the grid, so a run can be passed as a view without
    // copying.
    const char* cells = reinterpret_cast<const char*>(&screen.chars[CellIndex(col, row)]);
    backend->DrawRun(w.Left + col, w.Top + row, std::string_view(cells, static_cast<size_t>(end - col)),
                     PaletteOf(attr & 0x0F), PaletteOf(attr >> 4));
    col = end;
  }
}

void Present() {
  if (platform::Backend()) platform::Backend()->Present();
}

// Changes only the grid; the caller paints afterwards. The blanks take the current attribute, so a
// cleared area shows the background colour in force now.
void FillCells(int fromCol, int toCol, int row) {
  for (int c = fromCol; c < toCol; ++c) {
    screen.chars[CellIndex(c, row)] = ' ';
    screen.attrs[CellIndex(c, row)] = TextAttr;
  }
}

// Moves the cursor down a row, scrolling the window up at its bottom.
void LineFeed(int& spanFrom, int& spanTo) {
  // The pending span records columns alone and its row is cursorRow, so it must be painted before
  // the cursor moves down.
  PaintSpan(spanFrom, spanTo, screen.cursorRow);
  // An empty span at column 0 fits because both callers leave the cursor in column 0 of the new
  // row.
  spanFrom = spanTo = 0;
  ++screen.cursorRow;
  if (screen.cursorRow < WindowHeight()) return;
  screen.cursorRow = WindowHeight() - 1;
  const int width = WindowWidth();
  // Going from top to bottom, each row is copied up before the next step overwrites it.
  for (int r = 1; r < WindowHeight(); ++r) {
    for (int c = 0; c < width; ++c) {
      screen.chars[CellIndex(c, r - 1)] = screen.chars[CellIndex(c, r)];
      screen.attrs[CellIndex(c, r - 1)] = screen.attrs[CellIndex(c, r)];
    }
  }
  FillCells(0, width, WindowHeight() - 1);
  platform::ConsoleBackend* backend = platform::Backend();
  // The grid is already scrolled, so both ways end in the same picture: the back end moves what it
  // shows, or, if that is switched off or refused, everything is drawn again from the grid.
  bool copied = CurrentConsoleSettings().scrollByCopy && backend && backend->ScrollUp(PaletteOf(TextAttr >> 4));
  if (!copied) internal::RepaintAll();
  Present();
}

std::string TrimTitle(std::string_view text) {
  size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= 32) ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= 32) --last;
  std::string title(text.substr(first, last - first));
  if (title.size() > kMaxTitle) title = title.substr(0, kMaxTitle) + "...";
  return title;
}

void OnTerminate() {
  // A run-time error: the caption stays as it is, but the terminal must not stay raw.
  screen.runtimeError = true;
  // std::abort does not run atexit handlers, so ConsoleExit would not get the chance to close the
  // back end.
  platform::CloseBackend();
  std::abort();
}

}  // namespace

void ConsoleStart(std::string_view name) {
  programName = std::string(name);
  if (!exitRegistered) {
    exitRegistered = true;
    std::atexit(&ConsoleExit);
    std::set_terminate(&OnTerminate);
  }
  // The initial caption is the program file's full path, as the system names it.
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  // Titles are kept as Windows-1252 program text, hence the conversion. If the link cannot be
  // read, the caption starts empty.
  const std::string path = error ? std::string() : platform::Utf8ToCp1252(program.string());
  screen.title = path.substr(0, kMaxInitialTitle);
}

// Puts the module back to its starting state, closing an open console first. The new ScreenState
// also drops the wave and synth handlers, so they must be set again, while programName and the
// exit registration remain.
void ResetConsole() {
  platform::ConsoleBackend* backend = platform::Backend();
  if (screen.exists && backend) backend->Close();
  screen = ScreenState{};
  TextAttr = 0x07;
  TextWindow = WindowRect{};
  ResetConsoleSettings();
  internal::ResetKeyboard();
  internal::ResetOutput();
  internal::ResetBraille();
}

bool ConsoleExists() { return screen.exists; }

// Creates the console on first use; writing, clearing, colour and title calls all come through
// here. The order matters: the back end must exist to give the work area, the settings need that
// area for the font size, and Open needs the finished look.
void InitConsole() {
  if (screen.exists || screen.creating) return;
  screen.creating = true;
  // A back end installed beforehand is kept. The terminal choice is read separately because the
  // full settings cannot be loaded until a back end exists.
  if (!platform::Backend()) platform::InstallBackend(platform::CreateInteractiveBackend(TerminalRequested()));
  platform::ConsoleBackend* backend = platform::Backend();
  if (!backend) {
    std::fputs(platform::Cp1252ToUtf8(programName + " precisa de um terminal ou de uma tela para funcionar.\n").c_str(), stderr);
    std::exit(1);
  }
  LoadConsoleSettings(backend->WorkArea());
  const ConsoleSettings& settings = CurrentConsoleSettings();
  // The grid is filled with the same attribute, so untouched cells share the background of the
  // first text written.
  TextAttr = settings.initialAttr;
  screen.chars.fill(' ');
  screen.attrs.fill(TextAttr);
  TextWindow = WindowRect{};
  if (!backend->Open(settings.look, screen.title)) {
    std::fputs(platform::Cp1252ToUtf8(programName + ": n\xE3o consegui abrir o console.\n").c_str(), stderr);
    std::exit(1);
  }
  screen.exists = true;
  screen.creating = false;
  internal::RepaintAll();
  Present();
  // On a back end that does not report key releases, the configured Braille mode is not applied.
  if (backend->ReportsKeyUp()) SetBrailleMode(settings.brailleMode);
}

// Stores the bytes in the grid and delays painting: [spanFrom, spanTo) covers the changed columns
// of the current row. "AB" written at column 5 widens the span from 5..5 to 5..7, which is drawn
// in one go at the end, or by LineFeed when the row is left earlier.
void WriteText(const char* bytes, uint16_t count) {
  InitConsole();
  ++screen.changes;
  int spanFrom = screen.cursorCol, spanTo = screen.cursorCol;
  const int width = WindowWidth();
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t b = static_cast<uint8_t>(bytes[i]);
    switch (b) {
      case 7:
        if (platform::Backend()) platform::Backend()->Bell();
        break;
      case 8:
        // Backspace erases as it moves left, and it stops at column 0 without going back to the
        // row above.
        if (screen.cursorCol > 0) {
          --screen.cursorCol;
          // If the window was narrowed after the cursor was placed, the position may lie outside
          // it; then the cursor moves but no cell is touched.
          if (screen.cursorCol < width) {
            screen.chars[CellIndex(screen.cursorCol, screen.cursorRow)] = ' ';
            screen.attrs[CellIndex(screen.cursorCol, screen.cursorRow)] = TextAttr;
            if (screen.cursorCol < spanFrom) spanFrom = screen.cursorCol;
            if (screen.cursorCol + 1 > spanTo) spanTo = screen.cursorCol + 1;
          }
        }
        break;
      case 10:
        LineFeed(spanFrom, spanTo);
        // A line feed also returns to the first column, so "\n" alone and "\r\n" leave the cursor
        // in the same place.
        screen.cursorCol = 0;
        break;
      case 13:
        // The span is kept, so text written before the return is still painted along with whatever
        // overwrites it.
        screen.cursorCol = 0;
        break;
      default:
        if (b < 32) break;  // other control bytes are dropped
        // Wrapping waits for the next printable byte. A line that exactly fills the row leaves the
        // cursor at width, so a following "\r\n" moves down one row and not two.
        if (screen.cursorCol >= width) {
          screen.cursorCol = 0;
          LineFeed(spanFrom, spanTo);
        }
        screen.chars[CellIndex(screen.cursorCol, screen.cursorRow)] = b;
        screen.attrs[CellIndex(screen.cursorCol, screen.cursorRow)] = TextAttr;
        if (screen.cursorCol < spanFrom) spanFrom = screen.cursorCol;
        if (screen.cursorCol + 1 > spanTo) spanTo = screen.cursorCol + 1;
        ++screen.cursorCol;
        break;
    }
  }
  PaintSpan(spanFrom, spanTo, screen.cursorRow);
  Present();
}

void WriteChar(uint8_t byte) {
  const char c = static_cast<char>(byte);
  WriteText(&c, 1);
}

// Takes positions counted from 1 inside the text window and pulls them to its nearest edge, so
// column 0 becomes column 1. Only the stored position changes; ShowCaret passes it to the back
// end.
void GotoXY(int column, int row) {
  int col = column - 1, r = row - 1;
  if (col < 0) col = 0;
  if (col > WindowWidth() - 1) col = WindowWidth() - 1;
  if (r < 0) r = 0;
  if (r > WindowHeight() - 1) r = WindowHeight() - 1;
  screen.cursorCol = col;
  screen.cursorRow = r;
}

// After a row has been filled exactly, this gives the window width plus 1, because the wrap is
// still pending.
int WhereX() { return screen.cursorCol + 1; }
int WhereY() { return screen.cursorRow + 1; }

// Clears the text window alone; cells outside it keep their contents but are repainted too.
void ClrScr() {
  InitConsole();
  ++screen.changes;
  for (int r = 0; r < WindowHeight(); ++r) FillCells(0, WindowWidth(), r);
  screen.cursorCol = screen.cursorRow = 0;
  internal::RepaintAll();
  Present();
}

void ClrEol() {
  InitConsole();
  ++screen.changes;
  // With a wrap pending the cursor is past the last column, so the range is empty and nothing is
  // cleared.
  const int from = screen.cursorCol;
  FillCells(from, WindowWidth(), screen.cursorRow);
  PaintSpan(from, WindowWidth(), screen.cursorRow);
  Present();
}

void TextColor(int colour) {
  // InitConsole sets TextAttr from the settings, so it must run first or it would overwrite the
  // colour chosen here.
  InitConsole();
  if (CurrentConsoleSettings().coloursFixed) return;
  // Keeps the background half: 0x17 with colour 14 becomes 0x1E.
  TextAttr = static_cast<uint8_t>((TextAttr & 0xF0) | (colour & 0x0F));
}

void TextBackground(int colour) {
  InitConsole();
  if (CurrentConsoleSettings().coloursFixed) return;
  // Keeps the foreground half: 0x07 with background 1 becomes 0x17.
  TextAttr = static_cast<uint8_t>((TextAttr & 0x0F) | ((colour & 0x0F) << 4));
}

// Counts from 1 over the whole screen, not the text window. A position off the screen reads as a
// blank.
uint8_t ScreenCharAt(int column, int row) {
  if (column < 1 || column > ScreenCols || row < 1 || row > ScreenRows) return ' ';
  return screen.chars[static_cast<size_t>((row - 1) * ScreenCols + column - 1)];
}

uint8_t ScreenAttrAt(int column, int row) {
  if (column < 1 || column > ScreenCols || row < 1 || row > ScreenRows) return 0;
  return screen.attrs[static_cast<size_t>((row - 1) * ScreenCols + column - 1)];
}

void SetConsoleTitle(std::string_view title) {
  InitConsole();
  screen.title = TrimTitle(title);
  if (platform::Backend()) platform::Backend()->SetTitle(screen.title);
}

std::string ConsoleTitle() { return screen.title; }

void CopyToClipboard(const std::string& text) {
  if (!platform::Backend()) return;
  // The text ends at its terminator, as a plain-text clipboard entry does.
  platform::Backend()->SetClipboard(std::string_view(text.c_str()));
}

// Capacity counts a terminator, so a capacity of 10 yields at most 9 characters. On false the
// caller's text is untouched; a clipboard without text counts as success and empties it.
bool PasteFromClipboard(std::string& text, size_t capacity) {
  platform::ConsoleBackend* backend = platform::Backend();
  if (capacity == 0 || !backend) return false;
  std::string clip;
  switch (backend->GetClipboard(clip)) {
    case platform::ClipboardRead::kUnavailable:
      return false;
    case platform::ClipboardRead::kNoText:
      text.clear();
      return true;
    case platform::ClipboardRead::kText:
      break;
  }
  clip = std::string(clip.c_str());
  if (clip.size() > capacity - 1) clip.resize(capacity - 1);
  text = clip;
  return true;
}

DateParts GetDateParts() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0, hence the additions. The weekday is passed on with
  // 0 for Sunday.
  return {static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint16_t>(local.tm_mon + 1),
          static_cast<uint16_t>(local.tm_mday), static_cast<uint16_t>(local.tm_wday)};
}

TimeParts GetTimeParts() {
  // Seconds and fraction come from one clock reading, so they belong to the same instant. The
  // fraction is given in hundredths: 987 milliseconds become 98.
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  return {static_cast<uint16_t>(local.tm_hour), static_cast<uint16_t>(local.tm_min),
          static_cast<uint16_t>(local.tm_sec), static_cast<uint16_t>(millis / 10)};
}

bool ConsoleHasFocus() { return screen.exists && platform::Backend() && platform::Backend()->HasFocus(); }

void SetWaveDoneHandler(WaveDoneProc handler) { screen.waveDone = handler; }
void SetSynthWakeHandler(SynthWakeProc handler) { screen.synthWake = handler; }

void CloseConsoleAndHalt() {
  if (screen.exists && !screen.ignoring) {
    screen.ignoring = true;  // a close met while the keys drain must not start over
    while (KeyPressed()) ReadKey();
    platform::CloseBackend();
    // With exists cleared, the ConsoleExit run by std::exit takes its short way and sets no end
    // caption. It calls CloseBackend once more, so that call must bear repeating.
    screen.exists = false;
  }
  std::exit(0);
}

// Ends with status 255 without draining the keys; closing the back end is left to ConsoleExit,
// which std::exit runs once ConsoleStart has registered it.
void TerminateConsole() {
  if (ConsoleHasFocus() && internal::ReadKeyWaiting()) internal::HideCaret();
  std::exit(255);
}

void ConsoleExit() {
  if (!screen.exists || screen.runtimeError) {
    platform::CloseBackend();
    return;
  }
  if (platform::Backend()) platform::Backend()->SetTitle("Programa terminado");
  screen.ignoring = true;
  // The window goes with the process; the terminal is given back as it was.
  platform::CloseBackend();
}

namespace internal {

// Draws from the grid without showing the result: callers follow it with Present. The window is
// painted in runs, the cells around it one at a time.
void RepaintAll() {
  for (int r = 0; r < WindowHeight(); ++r) PaintSpan(0, WindowWidth(), r);
  // Cells outside the text window are painted too, so the whole grid is always shown.
  const WindowRect w = Window();
  platform::ConsoleBackend* backend = platform::Backend();
  if (!backend) return;
  for (int r = 0; r < ScreenRows; ++r) {
    for (int c = 0; c < ScreenCols; ++c) {
      if (r >= w.Top && r <= w.Bottom && c >= w.Left && c <= w.Right) continue;
      const size_t i = static_cast<size_t>(r * ScreenCols + c);
      backend->DrawRun(c, r, std::string_view(reinterpret_cast<const char*>(&screen.chars[i]), 1),
                       PaletteOf(screen.attrs[i] & 0x0F), PaletteOf(screen.attrs[i] >> 4));
    }
  }
}

void ShowCaret() {
  if (platform::Backend()) {
    const WindowRect w = Window();
    platform::Backend()->ShowCaret(w.Left + screen.cursorCol, w.Top + screen.cursorRow);
    platform::Backend()->Present();
  }
}

void HideCaret() {
  if (platform::Backend()) platform::Backend()->HideCaret();
}

// The caret is visible only while ReadKey waits, so a change of focus at other times needs no
// action.
void OnFocus(bool gained) {
  if (gained) {
    if (ReadKeyWaiting()) ShowCaret();
  } else if (ReadKeyWaiting()) {
    HideCaret();
  }
}

// Pressing the right button starts the magnifier, moving updates it and releasing ends it. The
// magnifierActive flag pairs each begin with one end, so a repeated press or a stray release is
// ignored.
void OnMagnifier(uint32_t message, int x, int y) {
  platform::ConsoleBackend* backend = platform::Backend();
  if (!backend) return;
  // A factor of 0 would divide by zero: it shows the picture at its own size.
  int factor = CurrentConsoleSettings().magnifyFactor;
  if (factor <= 0) factor = 1;
  switch (message) {
    case platform::kMsgRightDown:
      if (screen.magnifierActive) return;
      screen.magnifierActive = true;
      backend->MagnifierBegin();
      backend->MagnifierView(x, y, factor);
      break;
    case platform::kMsgMouseMove:
      if (screen.magnifierActive) backend->MagnifierView(x, y, factor);
      break;
    case platform::kMsgRightUp:
      if (!screen.magnifierActive) return;
      screen.magnifierActive = false;
      backend->MagnifierEnd();
      break;
    default:
      break;
  }
}

void CallWaveDoneHandler(int64_t param1, int64_t param2) {
  if (screen.waveDone) screen.waveDone(param1, param2);
}

void CallSynthWakeHandler() {
  if (screen.synthWake) screen.synthWake();
}

bool WindowIgnoresMessages() { return screen.ignoring; }

// Rises by one for each WriteText, ClrScr or ClrEol call, however many cells it touches, so
// compare two readings for a difference rather than reading it as a cell count.
uint64_t ScreenChanges() { return screen.changes; }

}  // namespace internal

}  // namespace console
