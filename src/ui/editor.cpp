// The one-line field editor: the editing loop, its control keys and extended commands.
#include "ui/editor.h"

#include <algorithm>

#include "console/braille.h"
#include "console/console.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "console/text.h"
#include "settings/ini.h"
#include "speech/config.h"
#include "speech/numbers.h"
#include "speech/speak.h"
#include "speech/state.h"
#include "ui/review.h"

namespace ui {
namespace {

constexpr uint8_t kBlank = ' ';
constexpr int kSelectionBackground = 8;
constexpr size_t kPasteTailLimit = 999;  // characters kept after pasted text

namespace code = console::keycode;
// The codes of paste and copy, whichever key asked for them (Shift+Insert or Ctrl+V, Ctrl+Insert
// or Ctrl+C), and the code Alt+F1 ends the editing with.
constexpr int kPaste = code::kShiftInsert;
constexpr int kCopy = code::kCtrlInsert;
constexpr int kAltF1Result = 104;

using console::IsAsciiDigit;
using console::IsAsciiLetter;
using console::IsLetterOrHighByte;
// Goes through UpperCaseText, so bytes from 224 up are raised by 32 as well as a to z: 0xE7
// becomes 0xC7.
uint8_t Upper(uint8_t c) { return static_cast<uint8_t>(speech::UpperCaseText(std::string(1, static_cast<char>(c)))[0]); }

// Position after the last non-blank character (1 for a blank field).
int AfterLastNonBlank(const EditorField& f) {
  // The index counts from 0 and positions from 1, hence the 2: "ab" followed by blanks has its
  // last index at 1 and gives position 3. A full field gives maxLen + 1.
  const size_t last = f.s.find_last_not_of(' ');
  return last == std::string::npos ? 1 : static_cast<int>(last) + 2;
}

// Count positions from from on, cut at the field's end. In a secret field everything before the
// end of the typed text becomes a star, inner blanks too, while the padding stays blank: "ab c" in
// a field of 6 shows as four stars and two blanks.
std::string Shown(const EditorField& f, int from, int count) {
  if (count <= 0 || from > f.maxLen) return {};
  std::string shown = f.s.substr(static_cast<size_t>(from - 1), static_cast<size_t>(count));
  if (f.secret) {
    const int end = AfterLastNonBlank(f);
    for (size_t i = 0; i < shown.size() && from + static_cast<int>(i) < end; ++i) shown[i] = '*';
  }
  return shown;
}

// A character reached, typed or deleted: said, or only a click in a secret field.
void SayCharacter(const EditorField& f, uint8_t c) {
  if (f.secret) {
    speech::PlayClick();
  } else {
    speech::SayLetter(c);
  }
}

// Keeps the rule that s is exactly maxLen characters long, which At and the position arithmetic
// rely on. Empty text therefore clears the field to blanks.
void FitToLength(EditorField& f, std::string text) {
  text.resize(static_cast<size_t>(f.maxLen), ' ');
  f.s = std::move(text);
}

void ShowField(const EditorField& f) {
  console::GotoXY(f.x, f.y);
  const int shownEnd = f.origin + f.width;  // one past the last position shown
  int from = 0, to = 0;                     // selected positions, to excluded
  // The selection is clipped to the visible part, and its ends may be in either order. With origin
  // 5, width 10 and a selection from 3 to 8, from is 5 and to is 8: nothing before it, 3
  // highlighted characters, then 7 plain ones.
  if (f.HasSelection()) {
    from = std::max(std::min(f.selStart, f.selEnd), f.origin);
    to = std::min(std::max(f.selStart, f.selEnd), shownEnd);
  }
  if (from < to) {
    console::Write(Shown(f, f.origin, from - f.origin));
    const uint8_t attr = console::TextAttr;
    console::TextBackground(kSelectionBackground);
    console::Write(Shown(f, from, to - from));
    console::TextAttr = attr;
    console::Write(Shown(f, to, shownEnd - to));
  } else {
    console::Write(Shown(f, f.origin, f.width));
  }
  if (f.width < console::ScreenCols) console::ClrEol();
  console::GotoXY(f.x + f.cursor - f.origin, f.y);
}

// What introduces the field: the text before it on its row, or the row above it for a field
// that begins a row.
std::string FieldQuestion(const EditorField& f) {
  std::string question;
  // A field at column 1 of the first row gives row 0, so the loop reads nothing and the question
  // stays empty.
  const int row = f.x > 1 ? f.y : f.y - 1;
  const int last = f.x > 1 ? f.x - 1 : console::ScreenCols;
  for (int column = 1; column <= last && row >= 1; ++column) question += static_cast<char>(console::ScreenCharAt(column, row));
  // On an all-blank row the search returns npos, and npos + 1 wraps to 0, so the whole string is
  // erased.
  question.erase(question.find_last_not_of(' ') + 1);
  question.erase(0, question.find_first_not_of(' '));
  if (!question.empty()) question += ' ';
  return question;
}

// The braille display shows the question and everything typed, the cursor where it stands.
void ShowFieldOnBraille(const EditorField& f) {
  const std::string question = FieldQuestion(f);
  const size_t typed = f.s.find_last_not_of(' ');
  std::string line = question + (typed == std::string::npos ? std::string() : f.s.substr(0, typed + 1));
  // The display's cursor index counts from 0 over question and text together: after a question of
  // 6 characters, cursor 1 gives index 6.
  console::BrailleFocusLine(line, static_cast<int>(question.size()) + f.cursor - 1);
}

// A routing key over the typed text: the cursor goes to the character under it.
void RouteCursor(EditorField& f) {
  const console::BrailleRouting routing = console::LastBrailleRouting();
  int position = 0;
  if (routing.focusLine) {
    // The reverse of the sum in ShowFieldOnBraille: with a question of 6 characters, index 6 leads
    // back to position 1.
    position = routing.index - static_cast<int>(FieldQuestion(f).size()) + 1;
  } else if (routing.row == f.y) {
    // On a screen row the index is a column counted from 0, so the field's column and its
    // scrolling are taken into account: x 7, origin 1 and index 6 give position 1.
    position = f.origin + routing.index + 1 - f.x;
  }
  if (position < 1 || position > f.maxLen + 1) {
    speech::PlayBeep();  // over the question or another row: nothing to move to
    return;
  }
  // A key over the padding puts the cursor right behind the typed text.
  f.cursor = std::min(position, AfterLastNonBlank(f));
  speech::SayLetter(f.At(f.cursor));
}

void DropSelection(EditorField& f) { f.selStart = f.selEnd = 0; }

// Shift with a leftward move leaves selEnd before selStart. Code that cuts or deletes from
// selStart on needs the ends in rising order first.
void OrderSelection(EditorField& f) {
  if (f.selStart > f.selEnd) std::swap(f.selStart, f.selEnd);
}

// Typing k (also the first-key rule for control codes, which insert nothing).
void Typing(EditorField& f, int k) {
  // Only text from the cursor on counts as given text; a blank field takes its first key without
  // the two warning clicks.
  if (f.first && f.s.find_first_not_of(' ', static_cast<size_t>(f.cursor - 1)) != std::string::npos) {
    speech::PlayClick();
    speech::PlayClick();
    if (k >= 32 && f.editable) FitToLength(f, {});  // the first printable key replaces a given text
  }
  if (k >= 32) InsertTyped(f, static_cast<uint8_t>(k));
}

void ClearToEnd(EditorField& f) {
  if (!f.editable) return;
  for (int p = f.cursor; p <= f.maxLen; ++p) f.s[static_cast<size_t>(p - 1)] = ' ';
  speech::PlayRecorded("_APFCPO");
}

void ClearToCursor(EditorField& f) {
  if (!f.editable) return;
  // The text from the cursor on moves to position 1 and blanks fill the end: "abcdef" with the
  // cursor at 4 becomes "def" and three blanks. The min keeps the start of substr inside the
  // string when the cursor stands past the end.
  FitToLength(f, f.s.substr(static_cast<size_t>(std::min(f.cursor, f.maxLen + 1) - 1)));
  f.cursor = 1;
  speech::PlayRecorded("_APICPO");
}

// Measures the word by moving the cursor with WordLeft and WordRight, then deletes that many
// characters at its start. In "one two" with the cursor at 8, a is 5 and b is 8, so three
// characters go. When b is not beyond a, nothing is deleted. The first deletion alone plays the
// recording.
void DeleteWordBack(EditorField& f) {
  if (f.cursor > 1 && f.At(f.cursor - 1) != kBlank) WordLeft(f);
  const int a = f.cursor;
  WordRight(f);
  const int b = f.cursor;
  WordLeft(f);
  for (int i = 0; i < b - a; ++i) DeleteAtCursor(f, i == 0);
}

void ChangeSpeed() {
  speech::PlayRecorded("_VELOC");
  uint8_t h = ReadKeyEcho();
  while (console::KeyPressed()) h = ReadKeyEcho();  // the last key counts
  if (h == code::kEsc || h == code::kEnter) return;
  // SpeechStart needs the recordings' directory again, so it is carried over the restart. It also
  // judges the key: '4' gives speed 4, '0' the configured speed, and '9' or a letter the default.
  const std::string dir = speech::MessageDir;
  speech::SpeechEnd();
  speech::SpeechStart(h - '0', dir);
}

// Paste changes the text, so a field that is not editable ignores it like the other editing keys.
void Paste(EditorField& f) {
  if (!f.editable) return;
  std::string clip;
  if (!console::PasteFromClipboard(clip, static_cast<size_t>(f.maxLen) + 1)) clip.clear();
  // Only the first line of the clipboard is pasted. Without a line break the search gives npos,
  // and the field length becomes the limit.
  clip = clip.substr(0, std::min(clip.find_first_of("\r\n"), static_cast<size_t>(f.maxLen)));
  if (f.first) {
    speech::PlayClick();
    speech::PlayClick();
    FitToLength(f, {});
  }
  if (f.HasSelection()) {
    OrderSelection(f);
    f.cursor = f.selStart;
  } else {
    // An empty selection at the cursor lets the replacement below serve as a plain insertion.
    f.selStart = f.selEnd = f.cursor;
  }
  // The clamps keep both substr calls within the string, as a start beyond its size would throw.
  // Pasting "XY" at position 3 of "abcdef" in a field of 8 gives "abXYcdef"; whatever is pushed
  // past maxLen is lost.
  const size_t start = static_cast<size_t>(std::clamp(f.selStart, 1, f.maxLen + 1));
  const size_t end = static_cast<size_t>(std::clamp(f.selEnd, 1, f.maxLen + 1));
  FitToLength(f, f.s.substr(0, start - 1) + clip + f.s.substr(end - 1, kPasteTailLimit));
  // The pasted text becomes the selection, while the cursor stays in front of it.
  f.selEnd = std::min(f.selStart + static_cast<int>(clip.size()), f.maxLen + 1);
}

void Copy(const EditorField& f) {
  std::string text;
  // A selection is copied as it is; without one, the typed text goes without its padding but with
  // a line end.
  if (f.HasSelection()) {
    const int from = std::min(f.selStart, f.selEnd), to = std::max(f.selStart, f.selEnd);
    text = Shown(f, from, to - from);
  } else {
    text = f.s.substr(0, static_cast<size_t>(AfterLastNonBlank(f) - 1)) + "\r\n";
  }
  console::CopyToClipboard(text);
}

void DeleteKey(EditorField& f) {
  if (!f.HasSelection()) {
    DeleteAtCursor(f, true);
    return;
  }
  OrderSelection(f);
  f.cursor = f.selStart;
  speech::PlayRecorded("_DEL");
  // Each deletion pulls the rest of the text to the left, so the cursor stays put: a selection
  // from 2 to 5 takes three deletions at position 2.
  for (int i = 0; i < f.selEnd - f.selStart; ++i) DeleteAtCursor(f, false);
  f.selEnd = f.selStart;
}

void OpenItemUnderCursor(const EditorField& f) {
  const std::string item = ItemUnderCursor(f);
  if (item.empty()) {
    speech::PlayBeep();
    return;
  }
  OpenItem(item);
}

// Runs the command of an extended key; true when it ends the editing.
bool ExtendedCommand(EditorField& f, int extended) {
  switch (extended) {
    case code::kF1:
      if (console::AltDown()) {
        // Replaces the key code that EditField stored before the call, so the caller can tell
        // Alt+F1 from plain F1.
        f.code = kAltF1Result;
        return true;
      }
      SayNextWord(f);
      return false;
    case code::kF4: SwitchEcho(!speech::EchoTyping); return false;
    case code::kF8: speech::SayTime(); return false;
    case code::kF12: OpenItemUnderCursor(f); return false;
    case code::kHome: f.cursor = 1; return false;
    case code::kLeft:
      // Left says the character it arrives at; Right says the one it passes over and may go one
      // position beyond the last character.
      if (f.cursor > 1) {
        --f.cursor;
        SayCharacter(f, f.At(f.cursor));
      } else {
        speech::PlayBeep();
      }
      return false;
    case code::kRight:
      if (f.cursor > f.maxLen) {
        speech::PlayBeep();
        return false;
      }
      if (IsAsciiLetter(f.At(f.cursor)) && console::AltDown() && !f.secret) {
        // The recording is named by the character's code: "a" plays _FON97.
        speech::PlayRecorded("_FON" + std::to_string(f.At(f.cursor)));
      } else {
        SayCharacter(f, f.At(f.cursor));
      }
      ++f.cursor;
      return false;
    case code::kEnd: f.cursor = AfterLastNonBlank(f); return false;
    case code::kDelete: DeleteKey(f); return false;
    case code::kCtrlF1: speech::Speak(f.s); return false;
    case code::kCtrlF4: ChangeSpeed(); return false;
    case code::kCtrlF8: speech::SayDate(); return false;
    case code::kCtrlF9:
      // With Alt: the screen review, after which editing goes on (it leaves the field as it was).
      if (!console::AltDown()) return true;
      ScreenReview();
      return false;
    case code::kCtrlLeft: WordLeft(f); return false;
    case code::kCtrlRight: WordRight(f); return false;
    case kPaste: Paste(f); return false;
    case kCopy: Copy(f); return false;
    case code::kBrailleRouting: RouteCursor(f); return false;
    default:
      // An extended key without a command here ends the editing, and the caller gets its code to
      // act on. Alt with a digit is ignored.
      return !(extended >= code::kAlt1 && extended <= code::kAlt0);
  }
}

// Runs the control-key command or typing of key; true when it ends the editing.
bool ControlKeyOrTyping(EditorField& f, int key) {
  switch (key) {
    case code::kCtrlD: ClearToEnd(f); return false;
    case code::kBackspace:
      if (f.cursor == 1) {
        speech::PlayBeep();
      } else {
        // Steps back first, because DeleteAtCursor removes the character at the cursor and not the
        // one before it.
        --f.cursor;
        DeleteAtCursor(f, true);
      }
      return false;
    case code::kTab: case code::kCtrlEnter: case code::kEnter: case code::kEsc: return true;
    case code::kCtrlK: speech::Speak(std::to_string(f.cursor)); return false;
    case code::kCtrlS: ClearToCursor(f); return false;
    case code::kCtrlU:
      if (f.editable) {
        // Back to the padded text that MakeField stored, which has the right length already.
        f.s = f.initial;
        f.cursor = 1;
        speech::PlayBeep();
        speech::PlayBeep();
        speech::PlayBeep();
      }
      return false;
    case code::kCtrlY:
      if (f.editable) {
        FitToLength(f, {});
        speech::PlayRecorded("_CPOAPA");
        f.cursor = 1;
      }
      return false;
    case code::kCtrlBackslash: PlayDialTones(f.s); return false;
    case code::kCtrlBackspace: DeleteWordBack(f); return false;
    default: Typing(f, key); return false;
  }
}

void EndEditing(EditorField& f) {
  console::GotoXY(f.x, f.y);
  // Written from position 1 and without highlight, so a field that was scrolled or had a selection
  // is left showing its beginning.
  console::Write(Shown(f, 1, f.width));
  console::GotoXY(f.x, f.y);
}

}  // namespace

// Positions outside the field read as blank, so callers may ask for position 0 or maxLen + 1
// without a check of their own.
uint8_t EditorField::At(int position) const {
  if (position < 1 || position > maxLen) return kBlank;
  return static_cast<uint8_t>(s[static_cast<size_t>(position - 1)]);
}

EditorField MakeField(std::string_view text, int x, int y, bool editable, int width, int maxLen) {
  EditorField f;
  f.maxLen = std::clamp(maxLen, 0, kMaxFieldLength);
  // The field is never shown wider than the text it can hold.
  f.width = std::max(0, std::min(width, f.maxLen));
  const int windowWidth = console::TextWindow.Right - console::TextWindow.Left + 1;
  const int lastRow = console::TextWindow.Bottom - console::TextWindow.Top + 1;
  // In a window of 80 columns, a field of width 10 at column 71 of the last row would reach column
  // 80, so it is shown with width 9.
  if (y == lastRow && x + f.width > windowWidth && f.width > 0) --f.width;  // never the bottom-right cell
  f.x = x;
  f.y = y;
  f.editable = editable;
  FitToLength(f, std::string(text.substr(0, static_cast<size_t>(f.maxLen))));
  f.initial = f.s;
  return f;
}

void InsertTyped(EditorField& f, uint8_t k) {
  if (!f.editable) return;
  if (f.cursor > f.maxLen) {
    speech::PlayBeep();
    return;
  }
  // One character in and one out keep the length at maxLen; text after the cursor moves right.
  f.s.insert(static_cast<size_t>(f.cursor - 1), 1, static_cast<char>(k));
  f.s.pop_back();  // the field's last character is lost
  // Just the typed character is drawn here, so that it appears before it is said; ShowField
  // redraws the shifted rest on EditField's next pass.
  console::GotoXY(f.x + f.cursor - f.origin, f.y);
  console::WriteChar(f.secret ? '*' : k);
  if (speech::EchoTyping) SayCharacter(f, k);
  ++f.cursor;
}

void DeleteAtCursor(EditorField& f, bool announced) {
  if (!f.editable) return;
  // Read before the erase, so that the deleted character can still be said. Past the end of the
  // field it is a blank and nothing is erased.
  const uint8_t d = f.At(f.cursor);
  if (f.cursor <= f.maxLen) {
    f.s.erase(static_cast<size_t>(f.cursor - 1), 1);
    f.s.push_back(' ');
  }
  console::GotoXY(f.x, f.y);
  console::Write(Shown(f, f.origin, f.width));
  if (announced) speech::PlayRecorded("_DEL");
  SayCharacter(f, d);
}

// Leaves the cursor behind the word it spoke, so repeated calls read through the field word by
// word. When only blanks remain, the cursor returns to where it was.
void SayNextWord(EditorField& f) {
  const int start = f.cursor;
  while (f.cursor <= f.maxLen && f.At(f.cursor) == kBlank) ++f.cursor;
  if (f.cursor > f.maxLen) {
    speech::PlayBeep();
    f.cursor = start;
    return;
  }
  const uint8_t c = Upper(f.At(f.cursor));
  int end = f.cursor + 1;  // one past the word
  // A hyphen is read together with the digits after it, so "-12" is spoken whole.
  if (IsAsciiDigit(c) || c == '-') {
    while (end <= f.maxLen && IsAsciiDigit(f.At(end))) ++end;
    speech::Speak(Shown(f, f.cursor, end - f.cursor));
  } else if (IsLetterOrHighByte(c)) {
    while (end <= f.maxLen && IsLetterOrHighByte(f.At(end))) ++end;
    const std::string word = Shown(f, f.cursor, end - f.cursor);
    static constexpr std::string_view kConsonants = "BCDFGHJKLMNPQRSTVXZ";
    // One character outside the consonant list is enough to speak the word: "casa" is spoken,
    // "CPF" is spelled. W, Y and accented letters are not in the list and so count as
    // pronounceable.
    const bool pronounceable = std::any_of(word.begin(), word.end(), [](char ch) {
      return kConsonants.find(static_cast<char>(Upper(static_cast<uint8_t>(ch)))) == std::string_view::npos;
    });
    if (pronounceable) speech::Speak(word);
    else speech::SpellText(word);
  } else {
    speech::SpellText(Shown(f, f.cursor, 1));
  }
  f.cursor = end;
}

void WordRight(EditorField& f) {
  int p = f.cursor;
  if (f.At(p) != kBlank) {
    if (IsAsciiDigit(f.At(p))) {
      while (p <= f.maxLen && IsAsciiDigit(f.At(p))) ++p;
    } else {
      // The first character is passed whatever it is, so a sign is taken with the letters after
      // it. In "a,b c" the stops from position 1 are 2 and then 5.
      ++p;
      while (p <= f.maxLen && IsLetterOrHighByte(f.At(p))) ++p;
    }
  }
  while (p <= f.maxLen && f.At(p) == kBlank) ++p;
  if (p > f.maxLen) {
    // No further word: the cursor goes behind the typed text and not to the end of the padding.
    f.cursor = AfterLastNonBlank(f);
    speech::PlayBeep();
  } else {
    f.cursor = p;
    speech::PlayClick();
  }
}

void WordLeft(EditorField& f) {
  // Starts left of the cursor, so a cursor already on the first character of a word goes to the
  // word before.
  int p = f.cursor - 1;
  while (p >= 1 && f.At(p) == kBlank) --p;
  if (p < 1) {
    f.cursor = 1;
    speech::PlayBeep();
    return;
  }
  // Looking at p - 1 makes the loops stop on the word's first character. A sign is taken with the
  // letters before it: in "abc," the cursor goes from 5 to 1.
  if (IsAsciiDigit(f.At(p))) {
    while (p > 1 && IsAsciiDigit(f.At(p - 1))) --p;
  } else {
    while (p > 1 && IsLetterOrHighByte(f.At(p - 1))) --p;
  }
  f.cursor = p;
  speech::PlayClick();
}

namespace {

// What a secret field does not do: read, spell, copy or open its text.
bool RevealsText(int key, int ext) {
  // Copy can come as an extended key or as Ctrl+C, so both forms are listed.
  if (key == 0) return ext == code::kF1 || ext == code::kCtrlF1 || ext == code::kF12 || ext == kCopy;
  return key == code::kCtrlC || key == code::kThorn || key == code::kCtrlBackslash;
}

}  // namespace

// Each pass scrolls and draws the field, reads a key, silences speech and runs the key's command
// until one ends the editing. The edited text is handed back whichever key that was, Esc included,
// so the caller must decide by the returned code.
int EditField(std::string& text, int x, int y, bool editable, int width, int maxLen, bool secret) {
  EditorField f = MakeField(text, x, y, editable, width, maxLen);
  f.secret = secret;
  for (;;) {
    if (f.cursor < f.origin) f.origin = f.cursor;
    // The cursor may stand one cell behind the shown text: with width 10 and origin 1, cursor 11
    // does not scroll, while cursor 12 moves the origin to 2.
    if (f.origin + f.width < f.cursor) f.origin = f.cursor - f.width;
    ShowField(f);
    ShowFieldOnBraille(f);

    console::KeyEvent read = console::ReadKeyEvent();
    speech::StopSpeech();
    const bool shift = console::ShiftDown();
    // AltGr combinations arrive as Alt+Q, Alt+W or Alt+E followed by their character.
    while (read.key == 0 && (read.extended == code::kAltQ || read.extended == code::kAltW || read.extended == code::kAltE)) {
      read = console::ReadKeyEvent();
    }
    const int key = read.key;
    const int ext = read.extended;
    // A refused key changes neither the selection nor the first-key state.
    if (f.secret && RevealsText(key, ext)) {
      speech::PlayBeep();
      continue;
    }

    bool ended = false;
    if (key == 0) {
      if (shift) {
        // Starts empty rather than with one end missing, which Delete and paste would misread.
        if (!f.HasSelection()) f.selStart = f.selEnd = f.cursor;
      } else if (ext != kPaste && ext != kCopy) {
        DropSelection(f);
      }
      // Stored before the command runs, because ExtendedCommand may replace it.
      f.code = ext;
      ended = ExtendedCommand(f, ext);
      // The moving end of the selection follows the cursor: Shift+Right twice from position 3
      // leaves 3 to 5, which covers characters 3 and 4.
      if (!ended && shift) f.selEnd = f.cursor;
    } else if (key == code::kCtrlC || key == code::kCtrlV || key == code::kThorn || key == code::kSharpS) {
      // These keys never end the editing and keep the selection, which copy and paste need.
      // kSharpS has no action and is not typed either.
      if (key == code::kCtrlC) {
        f.code = kCopy;
        Copy(f);
      } else if (key == code::kCtrlV) {
        f.code = kPaste;
        Paste(f);
      } else if (key == code::kThorn) {
        speech::WaitWhileSpeechBusy();
        speech::Speak(f.s);
      }
      if ((key == code::kCtrlC || key == code::kCtrlV) && shift) f.selEnd = f.cursor;
    } else {
      DropSelection(f);
      f.code = key;
      ended = ControlKeyOrTyping(f, key);
    }
    f.first = false;
    if (ended) break;
  }
  EndEditing(f);
  // Trailing blanks cannot be told from padding, so blanks typed at the end are dropped too.
  const size_t last = f.s.find_last_not_of(' ');
  text = last == std::string::npos ? std::string() : f.s.substr(0, last + 1);
  return f.code;
}

void SwitchEcho(bool on) {
  speech::EchoTyping = on;
  // SpeechStart reads this setting again, so the choice also holds after ChangeSpeed restarts
  // speech.
  settings::SetRunValue("TRADUTOR", "ECO", on ? "S" : "N");
  speech::PlayRecorded(on ? "_FALACI" : "_FALDLG");
}

}  // namespace ui
