/*
 * Runs a key loop that moves a position over the console's screen and speaks the text there.
 * ScreenReview reads a key and hands it to ExtendedKey or PlainKey, which change the one shared
 * position or read a range from it. These handlers may leave the position outside the screen;
 * ClampPosition must therefore run after each key, before the cursor is placed and the screen is
 * read again. Range reading goes through ReadRange, which speaks whole rows when the synthesizer
 * is active and single words otherwise.
 */
#include "ui/review.h"

#include <string_view>

#include "console/braille.h"
#include "console/console.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "console/text.h"
#include "speech/speak.h"
#include "speech/state.h"
#include "ui/messages.h"

namespace ui {

std::string ReviewSearchText;

namespace {

using console::ScreenCols;
using console::ScreenRows;

// A valid place to rest: the end of a row whose last column is filled. ClampPosition accepts it,
// so code that reads the screen at the position can meet it.
constexpr int kPastLastColumn = ScreenCols + 1;
constexpr uint8_t kBlank = ' ';

namespace code = console::keycode;

// Both count from 1. The row comes first here, while CharAt and GotoXY take the column first.
struct Position {
  int row = 1;
  int column = 1;
};

// The review position; lives for one review.
struct ReviewState {
  Position at;
};
ReviewState review;

uint8_t CharAt(int column, int row) { return console::ScreenCharAt(column, row); }
uint8_t CharHere() { return CharAt(review.at.column, review.at.row); }

bool IsWordCharacter(uint8_t c) {
  if (console::IsAsciiLetter(c) || console::IsAsciiDigit(c)) return true;
  static constexpr std::string_view kLetters =
      "\xC0\xC1\xC2\xC3\xC7\xC9\xCA\xCD\xD1\xD3\xD4\xD5\xDA\xE0\xE1\xE2\xE3\xE7\xE9\xEA\xED\xF1\xF3\xF4\xF5\xFA";
  return kLetters.find(static_cast<char>(c)) != std::string_view::npos;
}

// Tells which words are spelled rather than spoken: "CPF" is, while a vowel, a digit or an
// accented letter makes the answer false. Y counts as a consonant.
bool IsConsonantOnly(std::string_view word) {
  static constexpr std::string_view kConsonants = "BCDFGHJKLMNPQRSTVWXYZbcdfghjklmnpqrstvwxyz";
  for (char c : word) {
    if (kConsonants.find(c) == std::string_view::npos) return false;
  }
  return !word.empty();
}

void BeepClickBeep() {
  speech::PlayBeep();
  speech::PlayClick();
  speech::PlayBeep();
}

// Column after the last non-blank character of the row (1 for an empty row).
void GoToEndOfRow() {
  // The bound is tested before the character, so a blank row stops at 0 and gives column 1.
  int last = ScreenCols;
  while (last >= 1 && CharAt(last, review.at.row) == kBlank) --last;
  review.at.column = last + 1;
}

// The field at the position: [first, last] on its row; empty (last < first) on a separator.
struct Field {
  int first = 1;
  int last = 0;
};

Field FieldAtPosition() {
  const int row = review.at.row;
  const int column = review.at.column;
  // A separator in column 10 gives {10, 9}: ReadRange beeps for such a range, and NextField's last
  // + 2 lands on column 11.
  if (IsFieldSeparator(CharAt(column, row))) return {column, column - 1};
  const uint8_t attr = console::ScreenAttrAt(column, row);
  auto inField = [&](int c) {
    // The column limits come first so that the screen is not read outside the row.
    return c >= 1 && c <= ScreenCols && console::ScreenAttrAt(c, row) == attr && !IsFieldSeparator(CharAt(c, row));
  };
  Field field{column, column};
  while (inField(field.first - 1)) --field.first;
  while (inField(field.last + 1)) ++field.last;
  return field;
}

// Speaks the word at the position and moves the position past it.
void ReadWordAtPosition() {
  Position& at = review.at;
  while (at.column < ScreenCols && CharHere() == kBlank) ++at.column;
  if (at.column >= ScreenCols) return;  // a word that begins in the last column is not read
  // The first character is taken whatever it is, so a sign is read too and the position moves on.
  std::string word(1, static_cast<char>(CharHere()));
  console::GotoXY(at.column, at.row);
  ++at.column;
  while (at.column <= ScreenCols && IsWordCharacter(CharHere())) {
    word += static_cast<char>(CharHere());
    console::GotoXY(at.column, at.row);
    ++at.column;
  }
  if (word.size() == 1) {
    // A sign, or a one-letter word: a run of the same character is said at most three times.
    while (at.column <= ScreenCols && CharHere() == static_cast<uint8_t>(word[0])) {
      // For "-----" the word becomes "---" while the column passes all five signs.
      if (word.size() < 3) word += word[0];
      ++at.column;
    }
    speech::Speak(word);
  } else if (IsConsonantOnly(word)) {
    speech::SpellText(word);
  } else {
    speech::Speak(word);
  }
}

// Reads from (firstRow, firstColumn) to (lastRow, lastColumn).
void ReadRange(int firstRow, int firstColumn, int lastRow, int lastColumn, bool restore) {
  // An empty range on one row, such as columns 10 to 9, beeps and leaves the position alone.
  if (firstRow == lastRow && lastColumn < firstColumn) {
    speech::PlayBeep();
    return;
  }
  const Position saved = review.at;
  review.at.column = firstColumn;
  for (int row = firstRow; row <= lastRow; ++row) {
    review.at.row = row;
    // Only the last row stops at lastColumn; the rows before it are read to the screen's edge.
    const int last = row == lastRow ? lastColumn : ScreenCols;
    // The synthesizer gets the row's part in one piece, so a key is noticed between rows; the
    // other branch can stop after each word.
    if (speech::SynthActive) {
      std::string text;
      for (int c = review.at.column; c <= last; ++c) text += static_cast<char>(CharAt(c, row));
      speech::Speak(text);
    } else {
      while (review.at.column <= last) {
        const int before = review.at.column;
        ReadWordAtPosition();
        // Nothing is read from the last column on; without this the row would never end.
        if (review.at.column == before) review.at.column = last + 1;
        while (review.at.column <= last && CharHere() == kBlank) ++review.at.column;
        if (console::KeyPressed()) break;
      }
    }
    if (console::KeyPressed()) break;
    // firstColumn holds for the first row only; the following ones start at column 1.
    review.at.column = 1;
    speech::PlayClick();
  }
  if (console::KeyPressed()) speech::StopSpeech();
  // The row is now the one where reading ended, finished or interrupted. Without restore, the
  // position stays after that row's text.
  if (lastColumn >= ScreenCols) GoToEndOfRow();
  if (restore) review.at = saved;
}

void ReadRow() { ReadRange(review.at.row, 1, review.at.row, ScreenCols, true); }

void PreviousWord() {
  int& column = review.at.column;
  // Stepping left first lets a position on a word's first letter reach the word before. In "ab cd"
  // from column 4, the scan passes the blank at 3 and runs through "ab" to 0, and the final ++
  // gives column 1. Words are divided by blanks alone here, whereas ReadWordAtPosition also stops
  // at signs.
  --column;
  while (column >= 1 && CharHere() == kBlank) --column;
  if (column <= 0) {
    speech::PlayBeep();
    column = 1;
    return;
  }
  while (column >= 1 && CharHere() != kBlank) --column;
  if (column >= 1) {
    speech::PlayClick();
  } else {
    speech::PlayBeep();  // the first word of the row
  }
  ++column;
}

void NextWord() {
  int& column = review.at.column;
  while (column <= ScreenCols && CharHere() != kBlank) ++column;
  while (column <= ScreenCols && CharHere() == kBlank) ++column;
  // Reaching the column past the edge means that no further word starts on this row.
  if (column != kPastLastColumn) {
    speech::PlayClick();
  } else {
    speech::PlayBeep();
    GoToEndOfRow();
  }
}

void NextField() {
  // Steps over the separator: a field in columns 5 to 9 has it in column 10, and the next field
  // starts at 11.
  review.at.column = FieldAtPosition().last + 2;
  if (review.at.column <= ScreenCols) {
    speech::PlayClick();
  } else {
    GoToEndOfRow();
  }
}

// Searches from the position to the end of the screen without wrapping round. A match must lie
// within one row and agree in case. With an empty text or no match, two beeps sound and the
// position stays.
void SearchAgain() {
  const Position from = review.at;
  if (!ReviewSearchText.empty()) {
    for (int row = from.row; row <= ScreenRows; ++row) {
      std::string line;
      for (int c = 1; c <= ScreenCols; ++c) line += static_cast<char>(CharAt(c, row));
      // On the position's row a match must begin after the position.
      if (row == from.row) line.replace(0, static_cast<size_t>(std::min(from.column, ScreenCols)), std::string(static_cast<size_t>(std::min(from.column, ScreenCols)), '\0'));
      // The overwritten start keeps its length, so indexes still match columns: from column 5,
      // indexes 0 to 4 are NUL and the earliest match is at index 5, column 6. Search drops key 0,
      // so the text holds no NUL that could match there.
      const size_t found = line.find(ReviewSearchText);
      if (found != std::string::npos) {
        review.at = {row, static_cast<int>(found) + 1};
        speech::PlayClick();
        return;
      }
    }
  }
  speech::PlayBeep();
  speech::PlayBeep();
}

void Search() {
  speech::Speak(GetMessageText(MessageKey::QBQUALTX));
  // The old text goes at once: Esc does not bring it back, and what was typed before Esc stays for
  // SearchAgain.
  ReviewSearchText.clear();
  for (;;) {
    const uint8_t key = console::ReadKeyEvent().key;  // an extended key (0) is no part of a text
    if (key == code::kEsc) return;
    if (key == code::kEnter) break;
    if (key == 0) continue;
    if (key == code::kBackspace) {
      if (!ReviewSearchText.empty()) {
        const uint8_t removed = static_cast<uint8_t>(ReviewSearchText.back());
        speech::PlayRecorded("_DEL");
        speech::SayLetter(removed);
        ReviewSearchText.pop_back();
      }
    } else {
      ReviewSearchText += static_cast<char>(key);
      speech::SayLetter(key);
    }
  }
  SearchAgain();
}

void GoToRowAndColumn() {
  speech::Speak(GetMessageText(MessageKey::QBLINCOL));
  // Two digits for the row, then two for the column: 0712 is row 7, column 12. The position
  // changes only after all four, and ClampPosition then brings numbers outside the screen back, so
  // 00 becomes 1.
  int digits[4];
  for (int& digit : digits) {
    const uint8_t key = console::ReadKeyEvent().key;
    if (!console::IsAsciiDigit(key)) {
      speech::PlayBeep();
      speech::PlayBeep();
      return;
    }
    speech::SayLetter(key);
    digit = key - '0';
  }
  review.at.row = digits[0] * 10 + digits[1];
  review.at.column = digits[2] * 10 + digits[3];
}

// Looks for ASCII letters only; on a screen without them the position does not move.
void FirstLetterOfScreen() {
  for (int row = 1; row <= ScreenRows; ++row) {
    for (int c = 1; c <= ScreenCols; ++c) {
      if (console::IsAsciiLetter(CharAt(c, row))) {
        review.at = {row, c};
        return;
      }
    }
  }
}

void LastLetterOfScreen() {
  for (int row = ScreenRows; row >= 1; --row) {
    for (int c = ScreenCols; c >= 1; --c) {
      if (console::IsAsciiLetter(CharAt(c, row))) {
        review.at = {row, c};
        return;
      }
    }
  }
}

void CopyScreen() {
  std::string text;
  for (int row = 1; row <= ScreenRows; ++row) {
    // Rows are copied at full width, with their trailing blanks.
    for (int c = 1; c <= ScreenCols; ++c) text += static_cast<char>(CharAt(c, row));
    text += "\r\n";
  }
  console::CopyToClipboard(text);
}

// First key I, T, F or L (as T); second key T (screen), L (row) or C (field).
void ReadingCommand(uint8_t first) {
  first = console::UpperAscii(first);
  if (first == 'L') first = 'T';
  // The second key is read before the first is checked, so an unknown first letter also uses up
  // the key after it.
  const uint8_t second = console::UpperAscii(console::ReadKeyEvent().key);
  if ((first != 'I' && first != 'T' && first != 'F') || (second != 'T' && second != 'L' && second != 'C')) {
    BeepClickBeep();
    return;
  }
  const int row = review.at.row;
  const int column = review.at.column;
  if (second == 'C') {
    const Field field = FieldAtPosition();
    if (first == 'I') ReadRange(row, field.first, row, column, true);
    if (first == 'T') ReadRange(row, field.first, row, field.last, true);
    if (first == 'F') ReadRange(row, column, row, field.last, true);
  } else if (second == 'L') {
    // Unlike the field's I, this stops before the position; in column 1 the range is 1 to 0, which
    // beeps.
    if (first == 'I') ReadRange(row, 1, row, column - 1, true);
    if (first == 'T') ReadRange(row, 1, row, ScreenCols, true);
    if (first == 'F') ReadRange(row, column, row, ScreenCols, true);
  } else {
    // Reading the screen does not restore the position, so it stays on the row where the reading
    // ended.
    if (first == 'I') ReadRange(1, 1, row, column - 1, false);
    if (first == 'T') ReadRange(1, 1, ScreenRows, ScreenCols, false);
    if (first == 'F') ReadRange(row, column, ScreenRows, ScreenCols, false);
  }
}

void ExtendedKey(int code) {
  Position& at = review.at;
  switch (code) {
    case code::kUp:
      --at.row;
      at.column = 1;
      if (at.row >= 1) ReadRow();  // above the first row the clamp beeps
      break;
    case code::kDown:
      ++at.row;
      at.column = 1;
      speech::PlayClick();
      if (at.row <= ScreenRows) ReadRow();
      break;
    case code::kPageUp: at = {1, 1}; ReadRow(); break;
    case code::kPageDown: at = {ScreenRows, 1}; ReadRow(); break;
    case code::kHome: at.column = 1; break;
    case code::kEnd: GoToEndOfRow(); break;
    case code::kLeft:
      if (at.column > 1) {
        speech::SayLetter(CharAt(at.column - 1, at.row));
      } else {
        speech::PlayBeep();
      }
      // From column 1 this gives 0, which ClampPosition turns back into 1.
      --at.column;
      break;
    case code::kRight:
      speech::SayLetter(CharHere());  // a blank past the last column
      ++at.column;
      break;
    case code::kF1:
      // With the synthesizer active, a key already waiting skips the reading, so repeated presses
      // do not queue up words.
      if (!(console::KeyPressed() && speech::SynthActive)) ReadWordAtPosition();
      if (at.column >= ScreenCols) {
        speech::PlayClick();
        GoToEndOfRow();
      }
      break;
    case code::kCtrlLeft: PreviousWord(); break;
    case code::kCtrlRight: NextWord(); break;
    case code::kBrailleRouting:
      // A braille display's routing key: the position goes to the character under it.
      at.column = console::LastBrailleRouting().index + 1;
      speech::SayLetter(CharHere());
      break;
    case code::kCtrlF1: {
      const Field field = FieldAtPosition();
      ReadRange(at.row, field.first, at.row, field.last, true);
      break;
    }
    case code::kF5: Search(); break;
    case code::kCtrlF5: SearchAgain(); break;
    case code::kF6: GoToRowAndColumn(); break;
    case code::kCtrlPageUp: FirstLetterOfScreen(); ReadRow(); break;
    case code::kCtrlPageDown: LastLetterOfScreen(); ReadRow(); break;
    default: BeepClickBeep(); break;
  }
}

void PlainKey(uint8_t key) {
  Position& at = review.at;
  switch (key) {
    case code::kBackspace: ExtendedKey(code::kLeft); break;
    case code::kTab: NextField(); break;
    case code::kSpace: ReadRow(); break;
    case code::kEnter:
      // Unlike the Down key, this moves to the next row without reading it.
      ++at.row;
      at.column = 1;
      speech::PlayClick();
      break;
    case code::kCtrlC: CopyScreen(); break;
    case code::kCtrlK:
    case code::kCtrlL: speech::Speak(std::to_string(at.row) + " " + std::to_string(at.column)); break;
    default:
      if (console::IsAsciiLetter(key)) {
        ReadingCommand(key);
      } else {
        BeepClickBeep();
      }
      break;
  }
}

// A move past the screen's edge is undone with a beep, and keys typed ahead are dropped so a
// held key does not run on.
void ClampPosition() {
  // highValue is separate from high because a column may rest one past the edge, but a move beyond
  // that goes back to the last real column, not to the limit.
  auto clamp = [](int& value, int low, int high, int highValue) {
    if (value < low) {
      speech::PlayBeep();
      speech::FlushKeys();
      value = low;
    } else if (value > high) {
      speech::PlayBeep();
      speech::FlushKeys();
      value = highValue;
    }
  };
  clamp(review.at.column, 1, kPastLastColumn, ScreenCols);
  clamp(review.at.row, 1, ScreenRows, ScreenRows);
}

}  // namespace

bool IsFieldSeparator(uint8_t c) {
  if (c == '!' || c == ':' || c == '?' || c == '|') return true;
  // The signs from 176 on; the accented capitals among them (192 ... 223 but the
  // multiplication sign) are letters of the text, not separators.
  if (c >= 176 && c <= 191) return true;
  return c == 215;
}

void ScreenReview() {
  speech::PlayBeep();
  // WhereY comes first because Position begins with the row. This copy stays unchanged during the
  // review and puts the cursor back at the end.
  const Position saved{console::WhereY(), console::WhereX()};
  review.at = saved;
  uint8_t key = 0;
  do {
    console::GotoXY(review.at.column, review.at.row);
    const console::KeyEvent read = console::ReadKeyEvent();
    key = read.key;
    // Key 0 marks an extended key, whose code is in read.extended. Esc goes to neither handler, as
    // PlainKey would answer it with its unknown-key beeps.
    if (key == 0) {
      ExtendedKey(read.extended);
    } else if (key != code::kEsc) {
      PlainKey(key);
    }
    ClampPosition();
  } while (key != code::kEsc);
  speech::PlayBeep();
  speech::PlayBeep();
  console::GotoXY(saved.column, saved.row);
}

}  // namespace ui
