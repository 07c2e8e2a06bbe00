// Keyboard input with spoken echo: single keys, edited lines and numbers, and the one-line
// field editor behind them. Every key stops the running speech; typed, deleted and reached
// characters are spoken (a secret field, for a password, shows "*" and clicks instead).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "console/key_codes.h"

namespace ui {

// ReadKey, StopSpeech, SayLetter of the byte. An extended key gives 0 (its code stays queued).
uint8_t ReadKeyEcho();
// A line typed at the cursor; Esc erases it from the screen and gives an empty text.
std::string ReadLineEcho();
// The same, starting with initial (the first key typed replaces it) and telling which key
// ended the line: Enter 13, Esc 27, or an extended key's code such as kSettingsKey.
std::string ReadLineEcho(int& endingKey, std::string_view initial);
// A line typed at the cursor; when it holds more than blanks, variable becomes the number at
// its start (0 when it starts with none). Esc does not cancel. Returns the key that ended
// the line.
int ReadNumberEcho(int& variable);
// A line typed at the cursor that is neither shown nor spoken (a key of a service): a star on
// the screen and a click for each character; Backspace takes the last one away, Ctrl+Y all of
// them, Ctrl+V and Shift+Insert paste. False when the user left with Esc.
bool ReadSecretLine(std::string& text);

// The extended code of F9, which opens the settings menu from the dialogue's questions.
constexpr int kSettingsKey = console::keycode::kF9;

// The field editor. text comes in as the field's first content and goes out without trailing
// blanks; x, y are the 1-based column and row in the text window. Returns the key code that
// ended the editing (13 Enter, 27 Esc, 10 Ctrl+Enter, 9 Tab, or an extended key's code).
// A secret field shows "*" for each character, says none aloud (a click stands for each), and
// neither copies nor reads its text.
int EditField(std::string& text, int x, int y, bool editable, int width, int maxLen, bool secret = false);

constexpr int kMaxFieldLength = 2048;

// One field while it is edited. Positions are 1-based.
struct EditorField {
  std::string s;        // exactly maxLen characters
  std::string initial;  // s after set-up, for Ctrl+U
  int cursor = 1;       // 1 ... maxLen + 1
  int origin = 1;       // first position shown
  int selStart = 0;     // 0: no selection
  int selEnd = 0;
  bool first = true;    // no key handled yet
  int code = 32;
  int x = 1, y = 1, width = 0, maxLen = 0;
  bool editable = true;
  bool secret = false;

  uint8_t At(int position) const;  // a blank outside 1 ... maxLen
  bool HasSelection() const { return selStart != 0; }
};

// Set-up of a field (maxLen and width limits, the text cut and filled with blanks).
EditorField MakeField(std::string_view text, int x, int y, bool editable, int width, int maxLen);

// Commands of the editor.
void InsertTyped(EditorField& field, uint8_t k);
void DeleteAtCursor(EditorField& field, bool announced);
void SayNextWord(EditorField& field);
void WordLeft(EditorField& field);
void WordRight(EditorField& field);
// The word under the cursor without the surrounding marks " "(*-.<=>[_{"; empty when none.
std::string ItemUnderCursor(const EditorField& field);
// Opens an address or file with its program, never through a shell (launcher::RunProgram),
// and goes on at once: the field stays usable while the program runs. Silent when it fails.
void OpenItem(const std::string& item);
// The echo of typed characters on or off for the rest of the run (also across a restart of
// speech), announced as the editor's F4 announces it.
void SwitchEcho(bool on);
// Telephone tones for the digits, "#" and "*" of text; "," waits a second.
void PlayDialTones(std::string_view text);

}  // namespace ui
