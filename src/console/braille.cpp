// The braille display following the console: the line that has the focus, the window of it
// that the display shows, and the display's panning and routing keys.
#include "console/braille.h"

#include <algorithm>
#include <array>

#include "console/console.h"
#include "console/internal.h"
#include "platform/braille.h"
#include "platform/text_encoding.h"

namespace console {
namespace {

// A line handed over by a widget, and where the cursor stood when it was.
struct FocusLine {
  bool set = false;
  std::u32string text;
  int cursor = -1;
  int column = 0, row = 0;  // the console cursor, 1-based
  uint64_t changes = 0;     // the screen's change count
};

// A screen row's Unicode original (BrailleRowText) and the cells it was given for.
struct RowOriginal {
  std::string cells;  // the row's Windows-1252 cells then, trailing blanks left out
  std::u32string text;
};

struct BrailleView {
  FocusLine focus;
  std::array<RowOriginal, ScreenRows + 1> originals;  // by 1-based row
  // The line shown, its cursor, and whether a widget gave it.
  std::u32string line;
  int cursor = -1;
  bool fromFocus = false;
  int start = 0;  // its first character on the display
  // What the display holds now.
  std::u32string written;
  int writtenCursor = -1;
  bool rewrite = true;
  BrailleRouting routing;
  std::u32string scratch;
  std::string cells;
};
BrailleView view;

std::u32string Unicode(std::string_view cp1252) {
  std::u32string text;
  text.reserve(cp1252.size());
  for (char c : cp1252) text += platform::Cp1252ToUnicode(static_cast<unsigned char>(c));
  return text;
}

// The screen row's cells, trailing blanks left out.
void RowCells(int row, std::string& cells) {
  cells.clear();
  for (int column = 1; column <= ScreenCols; ++column) cells += static_cast<char>(ScreenCharAt(column, row));
  cells.erase(cells.find_last_not_of(' ') + 1);
}

bool FocusLineHolds() {
  const FocusLine& f = view.focus;
  return f.set && WhereX() == f.column && WhereY() == f.row && internal::ScreenChanges() == f.changes;
}

// The line that has the focus now into text and cursor; true when a widget gave it.
bool CurrentLine(std::u32string& text, int& cursor) {
  if (FocusLineHolds()) {
    text = view.focus.text;
    cursor = view.focus.cursor;
    return true;
  }
  view.focus.set = false;
  const int row = WhereY();
  RowCells(row, view.cells);
  const bool original = row >= 1 && row <= ScreenRows && !view.originals[static_cast<size_t>(row)].text.empty() &&
                        view.originals[static_cast<size_t>(row)].cells == view.cells;
  if (original) {
    text = view.originals[static_cast<size_t>(row)].text;
  } else {
    text.clear();
    for (char c : view.cells) text += platform::Cp1252ToUnicode(static_cast<unsigned char>(c));
  }
  cursor = WhereX() - 1;
  return false;
}

int LineLength() { return std::max(static_cast<int>(view.line.size()), view.cursor + 1); }

void OnDisplayReady() { view.rewrite = true; }

void SetFocusLine(std::u32string line, int cursor) {
  view.focus.set = true;
  view.focus.text = std::move(line);
  view.focus.cursor = cursor;
  view.focus.column = WhereX();
  view.focus.row = WhereY();
  view.focus.changes = internal::ScreenChanges();
}

}  // namespace

void StartBraille() {
  platform::SetBrailleReadyHandler(&OnDisplayReady);
  platform::BrailleStart();
}

void BrailleFocusLine(std::string_view line, int cursor) { SetFocusLine(Unicode(line), cursor); }

void BrailleFocusLineUtf8(std::string_view utf8, int cursor) { SetFocusLine(platform::Utf8ToUnicode(utf8), cursor); }

void BrailleRowText(int row, std::string_view utf8) {
  if (row < 1 || row > ScreenRows) return;
  RowOriginal& original = view.originals[static_cast<size_t>(row)];
  original = RowOriginal{};
  std::u32string text = platform::Utf8ToUnicode(utf8);
  while (!text.empty() && text.back() == U' ') text.pop_back();
  RowCells(row, original.cells);
  if (text.size() != original.cells.size()) {
    original.cells.clear();
    return;
  }
  // Each cell must be the character's Windows-1252 form, or "?" where the code page lacks it.
  for (size_t i = 0; i < text.size(); ++i) {
    const auto cell = static_cast<unsigned char>(original.cells[i]);
    if (platform::Cp1252ToUnicode(cell) != text[i] && !(cell == '?' && text[i] > 0xFF)) {
      original.cells.clear();
      return;
    }
  }
  original.text = std::move(text);
}

BrailleRouting LastBrailleRouting() { return view.routing; }

bool BrailleDisplayShown() { return platform::BrailleReady(); }

int BrailleWindowStart(int cursor, int width, int length) {
  if (width <= 0 || cursor < 0) return 0;
  // At the end of what is typed the window ends with the cursor, so the text before it shows.
  if (cursor >= length) return std::max(0, cursor - width + 1);
  return cursor / width * width;
}

namespace internal {

void RefreshBraille() {
  if (!ConsoleExists() || !platform::BrailleReady()) return;
  const int width = platform::BrailleCells();
  if (width <= 0) return;
  std::u32string& text = view.scratch;
  int cursor = -1;
  const bool fromFocus = CurrentLine(text, cursor);
  // Another line, or the cursor moved: the window that holds the cursor is shown first.
  if (view.rewrite || fromFocus != view.fromFocus || cursor != view.cursor || text != view.line) {
    view.line.swap(text);
    view.cursor = cursor;
    view.fromFocus = fromFocus;
    view.start = BrailleWindowStart(cursor, width, static_cast<int>(view.line.size()));
  }
  const int length = LineLength();
  if (view.start >= length) view.start = BrailleWindowStart(std::max(length - 1, 0), width, length);
  const std::u32string_view shown =
      view.start < static_cast<int>(view.line.size())
          ? std::u32string_view(view.line).substr(static_cast<size_t>(view.start), static_cast<size_t>(width))
          : std::u32string_view();
  const int cursorCell = view.cursor >= view.start && view.cursor < view.start + width ? view.cursor - view.start : -1;
  if (!view.rewrite && cursorCell == view.writtenCursor && shown == view.written) return;
  if (platform::BrailleWrite(shown, cursorCell)) {
    view.written.assign(shown);
    view.writtenCursor = cursorCell;
    view.rewrite = false;
  }
}

void OnBrailleCommand(int64_t command, int64_t argument) {
  if (!platform::BrailleReady()) return;
  RefreshBraille();  // the window moves over the line that has the focus now
  const int width = platform::BrailleCells();
  const int length = LineLength();
  switch (command) {
    case platform::kBraillePanLeft:
      view.start = std::max(0, view.start - width);
      break;
    case platform::kBraillePanRight:
      if (view.start + width < length) view.start += width;
      break;
    case platform::kBrailleLineStart:
      view.start = 0;
      break;
    case platform::kBrailleLineEnd:
      view.start = BrailleWindowStart(std::max(length - 1, 0), width, length);
      break;
    case platform::kBrailleToCursor:
      view.start = BrailleWindowStart(view.cursor, width, static_cast<int>(view.line.size()));
      break;
    case platform::kBrailleRoute:
      view.routing = BrailleRouting{view.start + static_cast<int>(argument), view.fromFocus, WhereY()};
      QueueRoutingKey();
      break;
    default:
      return;
  }
  RefreshBraille();
}

void OnBrailleFocus(bool gained) {
  if (gained) {
    platform::BrailleTake();
  } else {
    platform::BrailleLeave();
  }
}

void ResetBraille() { view = BrailleView{}; }

}  // namespace internal

}  // namespace console
