// The page reader: the page on the 80 x 25 console (title row, 23 text rows, status row),
// read aloud from its article (or its top), and the browse-mode keys that move through it,
// follow its links, fill in and send its forms, and go back and forward in the history.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "navelo/document.h"
#include "navelo/history.h"

namespace navelo {

constexpr int kFirstTextRow = 2;
constexpr int kTextRows = 23;
constexpr int kStatusRow = 25;

struct ReaderState {
  Document document;
  int line = 0;    // current row of the document, 0-based
  int top = 0;     // row shown at the top of the text area
  int link = -1;   // current link (reached with K, Tab, F7), -1 when none
  int field = -1;  // current form field (reached with F, E, X, C, R, B), -1 when none
  bool articleMode = true;  // reading keeps to the article where the page has one
  History history;
  std::string searchText;
  int matchLine = -1;   // where the last search found its text
  int matchColumn = 0;
  std::string notTextAddress;  // a document of another kind just met: Ctrl+Enter opens it
};

extern ReaderState Reader;

// Everything navelo says goes to the observer too, page text as its spoken Windows-1252 form
// (tests; nullptr: nobody).
using SpokenObserver = void (*)(std::string_view text);
void SetSpokenObserver(SpokenObserver observer);

// Fetches the address and makes it the page read (a failure becomes a page that tells it).
void OpenFirstPage(const std::string& address);
// Shows the page, says its title and reads from the current row until a key is pressed.
void Arrive();
// Acts on one key (0 and the extended code, or a character); false when the reader ends.
bool HandleKey(uint8_t key, uint8_t extended);
// OpenFirstPage, Arrive, then keys until Esc; the exit code.
int RunReader(const std::string& address);

// Follows an address from the current page: the page it leads to becomes current (the current
// one goes into the history), or the failure is said and the current page stays. A page from
// the network never leads to a local file.
bool FollowAddress(const std::string& address);
// The current web page read again through the browser engine, its scripts run (the J key).
bool ReadWithEngine();
bool GoBack();
bool GoForward();

// Draws the title row, the text rows and the status row.
void DrawScreen();
// The text of a row (UTF-8, or the console's Windows-1252) as it is spoken: no bullet, table
// cells as a list, "em branco" when empty.
std::string SpokenRow(const std::string& row);
// The status row's text: position in %, row, headings, links, fields, article or whole page.
std::string StatusText();

// The spoken help (F1), one sentence a row, each within a row of the screen; the keys named are
// the ones that reach the program in the console's back end (a terminal sends no Ctrl+Enter).
std::vector<std::string> HelpLines();
// The rows a status text is written in: the status row and, for a text longer than a row, the
// rows above it (cut between words, at most three rows; the rest is only heard).
std::vector<std::string> StatusRows(std::string_view text);
// Shows text as the page (the usage screen of navelo started without an address), then keys
// until Esc, as RunReader; the exit code.
int RunReaderOnMessage(const std::string& text);

}  // namespace navelo
