// The user's braille display, through BRLTTY's API (libbrlapi): the connection, the display's
// width, writing one line of text on it, and its keys, which come to the main thread's message
// queue beside the keyboard's. Without BRLTTY, or without a display, nothing changes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/messages.h"

namespace platform {

// The display's own keys (kMsgBrailleCommand's param1); the rest of its keys come as the
// keyboard's: line up and line down as the Up and Down arrows, its Enter, Esc, Backspace and
// Tab, arrows and function keys as key downs or characters, its braille keyboard's characters
// as kMsgBrailleChar.
enum BrailleCommand : int64_t {
  kBraillePanLeft = 1,    // the window of the display's width moves left over the line
  kBraillePanRight = 2,
  kBrailleLineStart = 3,  // the first window of the line
  kBrailleLineEnd = 4,    // the last window of the line
  kBrailleToCursor = 5,   // the window that holds the cursor
  kBrailleRoute = 6,      // a routing key; param2 its cell, 0-based
};

// BRLTTY is asked again this often after it went away or was not there.
constexpr int kBrailleRetryMs = 5000;

// Connects to BRLTTY (BRLAPI_HOST, BRLAPI_AUTH, else BrlAPI's defaults) and takes the display:
// BrlAPI's default tty (the desktop's window path or the console's terminal), or the root of
// the tty tree where none can be found. Without BRLTTY or a display, one line in the log and
// nothing else; the connection is tried again every kBrailleRetryMs, as after BRLTTY stops
// under the program. Main thread, like everything here.
void BrailleStart();
// Closes the connection; nothing is tried again.
void BrailleStop();

// True while the display shows what this program writes (connected and taken).
bool BrailleReady();
// Cells of the display's line; 0 while not ready.
int BrailleCells();
// Lets the display go to other programs (the window lost the focus, the terminal is lent to
// a program) and takes it back afterwards.
void BrailleLeave();
void BrailleTake();
// Shows cells (one Unicode character a cell, through BrlAPI's wide-character call, so that a
// Cyrillic or Greek letter shows as itself; blanks fill the display) with the cursor on cell
// cursor (0-based; -1: none). False when it did not reach the display.
bool BrailleWrite(std::u32string_view cells, int cursor);

// Runs on the main thread each time the display becomes ready (connected, taken again, or of
// another width), so that its owner writes it afresh. nullptr: nobody.
using BrailleReadyProc = void (*)();
void SetBrailleReadyHandler(BrailleReadyProc handler);

// The messages one BrlAPI key code (BRLTTY commands and key symbols) becomes; none for a key
// this program leaves alone.
std::vector<Message> BrailleKeyMessages(uint64_t code);

// Tests and benchmarks: a display of cells cells that keeps what is written instead of
// BrlAPI's (0: back to BrlAPI, not connected). Its keys are posted with BrailleKeyMessages.
void UseFakeBrailleDisplay(int cells);
struct BrailleShown {
  std::string text;  // UTF-8, as BrlAPI would have been given it
  int cursor = -1;   // 0-based cell; -1: none
  int writes = 0;
};
const BrailleShown& FakeBrailleShown();

}  // namespace platform
