// The headless back end, for tests: keys are scripted by the test as the events a keyboard
// would give, and the screen is read back from what the console drew.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Installs a fresh headless back end (focus on, clipboard empty, nothing drawn) and clears the
// message queue. The console opens it at its first use.
void UseHeadlessBackend();

// Input, posted to the message queue as the platform's key messages.
void HeadlessKeyDown(uint32_t virtualKey, uint32_t modifiers = 0);  // system key when Alt alone
void HeadlessKeyUp(uint32_t virtualKey, uint32_t modifiers = 0);
void HeadlessChar(uint8_t character, uint32_t modifiers = 0);
// A full key stroke: key down, the character it gives (0: none), key up.
void HeadlessPress(uint32_t virtualKey, uint32_t modifiers = 0, uint8_t character = 0);
// Types Windows-1252 text as key strokes (letters and digits with their key codes, capitals
// with Shift; every other byte as a character message alone).
void HeadlessType(std::string_view text);
// Types text later: when the program next waits without limit and no message is left, one
// batch is typed (batches in the order given). Scripts a dialogue whose steps drop type-ahead.
void HeadlessTypeWhenIdle(std::string_view text);
void HeadlessFocus(bool focused);  // changes the focus and posts the focus message
// Changes the focus (as HeadlessFocus) once milliseconds have passed, seen by the next poll:
// a program started beside the console taking the focus and giving it back.
void HeadlessFocusAfter(int milliseconds, bool focused);

// Makes the back end lend itself to programs the console starts, as a terminal does (off by
// default: programs run beside it, as beside a window). Lent: until the console takes it back.
void HeadlessLendsTerminal(bool lends);
bool HeadlessTerminalLent();
int HeadlessTerminalTakenBack();  // times the console took the terminal back

// What the console drew. Rows and columns are 1-based like the console's coordinates.
std::string HeadlessRow(int row);            // the 80 characters of a row
uint8_t HeadlessForeground(int column, int row);  // palette index drawn
uint8_t HeadlessBackground(int column, int row);
bool HeadlessOpened();
int HeadlessPresentCount();
int HeadlessDrawCount();  // number of DrawRun calls
int HeadlessBellCount();
bool HeadlessCaretShown();
int HeadlessCaretColumn();  // 1-based
int HeadlessCaretRow();
std::string HeadlessTitle();

// The clipboard the console reads and writes; unavailable: cannot be opened.
void HeadlessSetClipboard(std::string_view text, bool hasText = true, bool available = true);
std::string HeadlessClipboard();

// A wait without limit that finds no input for this long ends the test program with a message
// instead of hanging (default 20 s; 0 disables the check).
void HeadlessSetStarvationLimit(int milliseconds);

}  // namespace platform
