// The braille display follows the focus as BRLTTY does on a text console: it shows the row that
// holds the cursor, with the cursor where it stands. A widget whose focus is more than its row
// shows (a question above its field, a field that scrolls, a menu entry cut to the menu's
// width) hands the whole line over. A line longer than the display is shown one window of the
// display's width at a time: the window that holds the cursor first, the others through the
// display's panning keys. The display's other keys reach the key queue as the keyboard's do.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace console {

// Connects the user's braille display (BRLTTY) and lets it follow the console. Process start,
// after ConsoleStart; without BRLTTY nothing changes.
void StartBraille();

// True while a braille display shows what the console writes.
bool BrailleDisplayShown();

// The whole line that has the focus, with the cursor's 0-based place in it (-1: none). It is
// shown instead of the cursor's row until the cursor moves or the screen is written.
void BrailleFocusLine(std::string_view line, int cursor);
// The same for a line whose original is UTF-8 (a search result's title), shown as it is.
void BrailleFocusLineUtf8(std::string_view utf8, int cursor);

// The Unicode original of screen row row (1-based): text in UTF-8, one character a cell from
// the first column, whose Windows-1252 form (a character the code page lacks as "?") the row
// holds now. While the row keeps those cells, the display shows the original instead, so that
// a Cyrillic word of a page shows as Cyrillic, not as question marks. Text that does not match
// the row is not taken.
void BrailleRowText(int row, std::string_view utf8);

// A routing key queues 0 and keycode::kBrailleRouting; LastBrailleRouting tells where it was
// pressed.
struct BrailleRouting {
  int index = -1;          // 0-based place in the line that was shown
  bool focusLine = false;  // that line was given by BrailleFocusLine; else the cursor's row
  int row = 0;             // the cursor's row (1-based) at the time
};
BrailleRouting LastBrailleRouting();

// The first character of the window of width cells that holds the cursor in a line of
// length characters: windows begin at multiples of width, except that a cursor at or past the
// end of the text ends its window, so the last characters typed show beside it. The first
// window when there is no cursor.
int BrailleWindowStart(int cursor, int width, int length);

}  // namespace console
