// The reader's screen, speech and keys.
#include "navelo/reader.h"

#include <algorithm>

#include "console/braille.h"
#include "console/console.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "launcher/launcher.h"
#include "navelo/engine.h"
#include "navelo/fetch.h"
#include "navelo/reader_internal.h"
#include "platform/log.h"
#include "platform/spoken_text.h"
#include "platform/text_encoding.h"
#include "speech/speak.h"
#include "ui/editor.h"
#include "ui/menu.h"
#include "ui/review.h"
#include "ui/settings_menu.h"

namespace navelo {

namespace code = console::keycode;

// The one state that the screen, speech and key code below reads and changes in place. Rows are
// 0-based indexes into document.lines, columns on the screen are 1-based, and -1 in link, field or
// matchLine means there is none.
ReaderState Reader;

namespace internal {
namespace {

// Colours: the title row white on blue, the status row black on cyan, text light grey on black,
// links light cyan, fields light green, the current link or field yellow on blue.
constexpr uint8_t kTitleAttr = 0x1F;
// The high digit of an attribute is the background and the low one the text: 0x30 is colour 0,
// black, on colour 3, cyan.
constexpr uint8_t kStatusAttr = 0x30;
constexpr uint8_t kTextAttr = 0x07;
constexpr uint8_t kLinkAttr = 0x0B;
constexpr uint8_t kFieldAttr = 0x0A;
constexpr uint8_t kCurrentAttr = 0x1E;

constexpr int kMaxAddressLength = 2000;

// Null when nobody listens. Say and SayUtf8 both hand it the whole sentence in Windows-1252, just
// before it is spoken.
SpokenObserver spokenObserver = nullptr;

// Rows above the status row that a long status text covers now (WriteStatus).
int statusRowsAbove = 0;
// The status row itself counts as one of them, so statusRowsAbove is at most 2.
constexpr size_t kMaxStatusRows = 3;

int LineCount() { return static_cast<int>(Reader.document.lines.size()); }

bool HasArticle() { return Reader.document.articleStart >= 0; }

// A row inside the article that is not part of it (a share bar, a related-links box): reading
// in article mode passes over it.
bool PassedOver(int row) {
  // Rows before or after the article give false, so in article mode the line and paragraph keys
  // still reach them; what is skipped lies between articleStart and articleEnd.
  const Document& document = Reader.document;
  return Reader.articleMode && HasArticle() && row >= document.articleStart && row <= document.articleEnd &&
         !RowInArticle(document, row);
}

// Takes one byte for one column, which holds for Windows-1252 text but not for UTF-8. Longer text
// is cut and shorter text filled with blanks, so a write covers whatever the row showed before.
std::string Padded(std::string_view text) {
  std::string row(text.substr(0, console::ScreenCols));
  row.resize(console::ScreenCols, ' ');
  return row;
}

// A stretch of a row in one colour, whether it comes from a link or a field, so that DrawRow can
// sort both kinds together. column is 1-based.
struct Span {
  int column;
  int length;
  uint8_t attr;
};

// Draws one text row, screenRow counting from 0 at the top of the text area. A row below the end
// of the document is blanked; a row without links or fields goes out in one write; the others are
// written piece by piece in their colours. The braille display gets the UTF-8 text of the row, not
// the bytes written to the screen.
void DrawRow(int screenRow) {
  const int index = Reader.top + screenRow;
  const int row = kFirstTextRow + screenRow;
  if (index >= LineCount()) {
    WriteAt(row, "", kTextAttr);
    return;
  }
  const Line& line = Reader.document.lines[static_cast<size_t>(index)];
  if (line.links.empty() && line.fields.empty()) {
    WriteAt(row, line.text, kTextAttr);
    console::BrailleRowText(row, line.utf8);
    return;
  }
  std::vector<Span> spans;
  for (const LinkSpan& span : line.links) {
    spans.push_back({span.column, span.length, span.link == Reader.link ? kCurrentAttr : kLinkAttr});
  }
  for (const FieldSpan& span : line.fields) {
    spans.push_back({span.column, span.length, span.field == Reader.field ? kCurrentAttr : kFieldAttr});
  }
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.column < b.column; });
  const std::string text = Padded(line.text);
  console::GotoXY(1, row);
  // column is the first column not yet written. With a link at column 6 of length 4, columns 1 to
  // 5 go out as plain text, 6 to 9 in the link's colour, and column becomes 10 for the rest. Spans
  // must lie within the padded row, since substr throws when it starts past the end.
  int column = 1;
  for (const Span& span : spans) {
    if (span.column < column) continue;  // a link around a field: the field's colour wins
    console::TextAttr = kTextAttr;
    console::Write(std::string_view(text).substr(static_cast<size_t>(column - 1), static_cast<size_t>(span.column - column)));
    console::TextAttr = span.attr;
    console::Write(std::string_view(text).substr(static_cast<size_t>(span.column - 1), static_cast<size_t>(span.length)));
    column = span.column + span.length;
  }
  console::TextAttr = kTextAttr;
  console::Write(std::string_view(text).substr(static_cast<size_t>(column - 1)));
  console::Flush();
  console::BrailleRowText(row, line.utf8);
}

// Scrolls so that the current row is shown; true when the top row changed.
bool KeepCurrentRowShown() {
  // Moves the top no further than needed. With 20 text rows, a top of 10 and the current row at
  // 45, the top becomes 26 and row 45 is the last one shown; a current row of 7 would make the top
  // 7.
  const int before = Reader.top;
  if (Reader.line < Reader.top) Reader.top = Reader.line;
  if (Reader.line >= Reader.top + kTextRows) Reader.top = Reader.line - kTextRows + 1;
  Reader.top = std::max(0, Reader.top);
  return Reader.top != before;
}

void SayCurrentRow();

// The columns from column (1-based) on of a UTF-8 row, count of them (-1: to the end).
std::string_view Utf8Columns(std::string_view utf8, int column, int count = -1) {
  // Counts characters, not bytes: each step takes a lead byte and then its continuation bytes, so
  // a letter is never split. In "São Paulo" column 3 is the "o": skipping two columns passes one
  // byte for "S" and two for "ã". Columns past the end give an empty view.
  size_t at = 0;
  const auto skip = [&](int columns) {
    for (; columns > 0 && at < utf8.size(); --columns) {
      ++at;
      while (at < utf8.size() && (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80) ++at;
    }
  };
  skip(column - 1);
  const size_t from = at;
  if (count < 0) return utf8.substr(from);
  skip(count);
  return utf8.substr(from, at - from);
}

// The text of a row as it is spoken (UTF-8), each field in it said as what it is.
std::string SpokenLine(int row) {
  const Line& line = Reader.document.lines[static_cast<size_t>(row)];
  if (line.fields.empty()) return SpokenRow(line.utf8);
  std::string spoken;
  int column = 1;
  for (const FieldSpan& span : line.fields) {
    spoken += Utf8Columns(line.utf8, column, std::max(0, span.column - column));
    const Field& field = Reader.document.fields[static_cast<size_t>(span.field)];
    // A field that spans several rows has a span on each of them; it is described where it starts,
    // and its other spans are passed over in silence instead of being read as text.
    if (field.line == row && field.column == span.column) {
      Field unnamed = field;
      if (field.labelShown) unnamed.label.clear();  // the page's own text says it
      spoken += " " + platform::Cp1252ToUtf8(SpokenField(unnamed)) + ", ";
    }
    column = span.column + span.length;
  }
  spoken += Utf8Columns(line.utf8, column);
  // Takes off the outer blanks and the comma left by a field that ends the row. A row with nothing
  // else in it goes to SpokenRow empty and is said as blank.
  const size_t first = spoken.find_first_not_of(' ');
  const size_t last = spoken.find_last_not_of(" ,");
  return SpokenRow(first == std::string::npos ? std::string() : spoken.substr(first, last - first + 1));
}

void SayCurrentRow() {
  if (LineCount() == 0) {
    Say("P\xe1gina vazia");
    return;
  }
  SayUtf8(SpokenLine(Reader.line));
}

// The end of the page, or its start: a beep, and the row stays.
void AtEdge() { speech::PlayBeep(); }

void ReadToEnd() {
  while (LineCount() > 0) {
    // Empty rows are passed without a word; the longer pause of "em branco" is for the user who
    // moves row by row.
    if (!Reader.document.lines[static_cast<size_t>(Reader.line)].text.empty()) {
      SayUtf8(SpokenLine(Reader.line));
      speech::WaitWhileSpeechBusy();
    }
    // The key is left unread, so ReadKeysUntilEsc takes it next and carries out its command; the
    // current row stays where the reading was cut.
    if (console::KeyPressed()) return;
    int next = NextReadingRow(Reader.document, Reader.line, Reader.articleMode);
    // The last row of a PDF whose later pages are still being read: reading goes on with them.
    while (next < 0 && PagesComing() && WaitForMoreRows()) {
      next = NextReadingRow(Reader.document, Reader.line, Reader.articleMode);
    }
    if (next < 0) {
      // Said just when rows remain below the article. When it ends with the page, the silence
      // already tells that there is no more.
      if (Reader.articleMode && HasArticle() && Reader.line + 1 < LineCount()) {
        Say("Fim do artigo.");
        speech::WaitWhileSpeechBusy();
      }
      return;
    }
    // Moves before the next round speaks, so the screen and the cursor show the row being heard,
    // and any announcement of the move goes before that row.
    MoveTo(next);
  }
}

void LineDown() {
  int next = Reader.line + 1;
  while (next < LineCount() && PassedOver(next)) ++next;
  // The search for a row uses a local variable, so reaching the end leaves the current row, link
  // and field as they were.
  if (next >= LineCount()) return AtEdge();
  MoveTo(next);
  SayCurrentRow();
}

void LineUp() {
  int previous = Reader.line - 1;
  while (previous >= 0 && PassedOver(previous)) --previous;
  if (previous < 0) return AtEdge();
  MoveTo(previous);
  SayCurrentRow();
}

int BlockStart(int block) { return Reader.document.blocks[static_cast<size_t>(block)].firstLine; }

int BlockOf(int line) {
  // Empty rows between blocks belong to the block above.
  for (int l = line; l >= 0; --l) {
    // An empty row has a negative block. When no block lies above either, the result is -1, which
    // the callers must test before using it as an index.
    const int block = Reader.document.lines[static_cast<size_t>(l)].block;
    if (block >= 0) return block;
  }
  return -1;
}

void SayBlock(int block) {
  const Block& laid = Reader.document.blocks[static_cast<size_t>(block)];
  bool fields = false;
  for (int row = laid.firstLine; row < laid.firstLine + laid.lineCount; ++row) {
    fields = fields || !Reader.document.lines[static_cast<size_t>(row)].fields.empty();
  }
  // Without fields the paragraph's joined text is said whole. With fields it must be put together
  // row by row, because SpokenLine is what puts each field's description in its place.
  if (!fields) return SayUtf8(SpokenRow(laid.utf8));
  std::string spoken;
  for (int row = laid.firstLine; row < laid.firstLine + laid.lineCount; ++row) spoken += SpokenLine(row) + " ";
  SayUtf8(spoken);
}

void NextParagraph() {
  const int count = static_cast<int>(Reader.document.blocks.size());
  // On an empty page, or on a row above the first block, the -1 plus 1 gives block 0, so the first
  // paragraph is reached; with no blocks at all the test against count ends at the edge.
  int next = (LineCount() ? BlockOf(Reader.line) : -1) + 1;
  while (next < count && PassedOver(BlockStart(next))) ++next;
  if (next >= count) return AtEdge();
  MoveTo(BlockStart(next));
  SayBlock(next);
}

void PreviousParagraph() {
  if (LineCount() == 0) return AtEdge();
  int block = BlockOf(Reader.line);
  if (block < 0) return AtEdge();
  // Inside a paragraph the first step goes to its start.
  if (Reader.line <= BlockStart(block) || Reader.document.lines[static_cast<size_t>(Reader.line)].block < 0) {
    // In a block that starts at row 10, row 12 leads to row 10, and row 10 leads to the block
    // before. From an empty row BlockOf has already given the block above, so going down by one
    // more would skip a paragraph.
    if (Reader.document.lines[static_cast<size_t>(Reader.line)].block >= 0) --block;
  }
  while (block >= 0 && PassedOver(BlockStart(block))) --block;
  if (block < 0) return AtEdge();
  MoveTo(BlockStart(block));
  SayBlock(block);
}

void NextHeading(bool forward) {
  const std::vector<Element> headings = Elements(ElementKind::kHeading);
  const int found = NextElement(headings, forward);
  if (found < 0) {
    speech::PlayBeep();
    Say(forward ? "N\xe3o h\xe1 mais t\xedtulos abaixo." : "N\xe3o h\xe1 mais t\xedtulos acima.");
    return;
  }
  GoToElement(headings[static_cast<size_t>(found)]);
}

void NextLink(bool forward) {
  const std::vector<Element> links = Elements(ElementKind::kLink);
  const int found = NextElement(links, forward);
  if (found < 0) {
    speech::PlayBeep();
    Say(links.empty() ? "Esta p\xe1gina n\xe3o tem links."
                      : (forward ? "N\xe3o h\xe1 mais links abaixo." : "N\xe3o h\xe1 mais links acima."));
    return;
  }
  GoToElement(links[static_cast<size_t>(found)]);
}

// The link Enter follows: the current one, else the first on the current row.
int LinkToFollow() {
  const auto& links = Reader.document.links;
  // The current link counts only while its own line is the current row; after a move that left it
  // behind, Enter looks at the row instead.
  if (Reader.link >= 0 && links[static_cast<size_t>(Reader.link)].line == Reader.line) return Reader.link;
  if (LineCount() == 0) return -1;
  const Line& line = Reader.document.lines[static_cast<size_t>(Reader.line)];
  return line.links.empty() ? -1 : line.links.front().link;
}

// The part before the first colon in small letters, so "JavaScript:void(0)" gives "javascript";
// without a colon it is empty. The cast to unsigned char is needed because tolower is undefined
// for negative values.
std::string SchemeOf(const std::string& address) {
  const size_t colon = address.find(':');
  std::string scheme = colon == std::string::npos ? std::string() : address.substr(0, colon);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme;
}

// A link of the page may lead there; otherwise the refusal is said and logged.
bool LinkAllowed(const std::string& address) {
  // FollowLink makes this check before it calls FollowAddress. OpenTypedAddress calls
  // FollowAddress directly and so skips it; any new way to follow a page's own links must go
  // through FollowLink.
  const std::string scheme = SchemeOf(address);
  if (scheme == "javascript") {
    SayFailure("Este link precisa de JavaScript, que o Navelo n\xe3o executa.");
    platform::LogLine("javascript: link not followed");
    return false;
  }
  // The test looks at the page that holds the link: a document opened from the disk may link to
  // other local files, a web page may not.
  if (IsWebAddress(Reader.document.address) && LocalPath(address) != "") {
    SayFailure("Uma p\xe1gina da internet n\xe3o pode abrir arquivos do computador.");
    platform::LogLine("local link refused on the web page " + WithoutFragment(Reader.document.address) + ": " + address);
    return false;
  }
  return true;
}

}  // namespace

void FollowLink(int link) {
  // A copy, not a reference: while the address is being followed, ArriveAt can change or replace
  // Reader.document, and the links in it with it.
  const std::string address = Reader.document.links[static_cast<size_t>(link)].address;
  if (LinkAllowed(address)) FollowAddress(address);
}

namespace {

// Enter: the current field or link; else the one that comes first on the row.
void Activate() {
  const int field = FieldToActOn();
  const int link = LinkToFollow();
  if (field >= 0 && Reader.field == field) return ActivateField(field);
  if (link >= 0 && Reader.link == link) return FollowLink(link);
  // Neither is the current one, so the start column decides: a field at column 5 is used before a
  // link at column 20. At equal columns the link is followed.
  if (field >= 0 && (link < 0 || Reader.document.fields[static_cast<size_t>(field)].column <
                                     Reader.document.links[static_cast<size_t>(link)].column)) {
    return ActivateField(field);
  }
  if (link >= 0) return FollowLink(link);
  speech::PlayBeep();
  Say("N\xe3o h\xe1 link nem campo nesta linha.");
}

// A braille display's routing key over a link or a form field of the current row acts on it,
// as Enter does there.
void FollowRoutedLink() {
  const console::BrailleRouting routing = console::LastBrailleRouting();
  // The routing key gives a row of the screen, so the current row is turned into one before they
  // are compared. A key pressed over another row, such as the status row, does nothing.
  if (LineCount() == 0 || routing.row != kFirstTextRow + Reader.line - Reader.top) return;
  // The display counts cells from 0 and spans count columns from 1: a span at column 5 of length 3
  // answers to cells 4 to 6. Fields are tried before links, so a field inside a link acts as a
  // field.
  const int column = routing.index + 1;
  const Line& line = Reader.document.lines[static_cast<size_t>(Reader.line)];
  for (const FieldSpan& span : line.fields) {
    if (column >= span.column && column < span.column + span.length) return ActivateField(span.field);
  }
  for (const LinkSpan& span : line.links) {
    if (column >= span.column && column < span.column + span.length) {
      // Makes the link current before following it, so that the reader stands on it if the page
      // cannot be opened.
      MoveTo(Reader.line, span.link);
      return FollowLink(span.link);
    }
  }
}

// Finds the search text from just after the last match when the reader still stands on it,
// otherwise from the start of the current row.
void FindNext() {
  const std::string wanted = speech::UpperCaseText(Reader.searchText);
  const int count = LineCount();
  const int start = Reader.line;
  // One past the start of the last match, not past its end, so overlapping matches are found too:
  // "aa" in "aaa" is met at column 0 and then at column 1.
  int column = Reader.matchLine == Reader.line ? Reader.matchColumn + 1 : 0;
  // From the current row to the end, then round from the top to the current row again.
  for (int step = 0; count > 0 && step <= count; ++step, column = 0) {
    // The starting row is visited twice, the second time from column 0, to find a match that lies
    // before the place where the search began. With 10 rows and a start at 7 the order is 7, 8, 9,
    // 0 and so on to 7 again.
    const int line = (start + step) % count;
    const std::string row = speech::UpperCaseText(Reader.document.lines[static_cast<size_t>(line)].text);
    if (static_cast<size_t>(column) > row.size()) continue;
    const size_t at = row.find(wanted, static_cast<size_t>(column));
    if (at == std::string::npos) continue;
    Reader.matchLine = line;
    Reader.matchColumn = static_cast<int>(at);
    MoveTo(line);
    // Must come after MoveTo, which puts the cursor where PlaceCursor decides. The match column is
    // 0-based and the screen's is 1-based.
    console::GotoXY(static_cast<int>(at) + 1, kFirstTextRow + Reader.line - Reader.top);
    // The sum reaches count exactly when the search has passed the last row, so a match found on
    // the second visit to the starting row is announced as well.
    if (start + step >= count) Say("Do in\xed" "cio da p\xe1gina.");
    SayCurrentRow();
    return;
  }
  speech::PlayBeep();
  Say("Texto n\xe3o encontrado.");
}

// A line typed on the status row after prompt; false when it was left with Esc or is empty.
bool AskOnStatusRow(const std::string& prompt, std::string& text, int maxLength) {
  WriteAt(kStatusRow, prompt, kStatusAttr);
  Say(prompt.substr(0, prompt.find(':')));
  console::TextAttr = kStatusAttr;
  // The field starts right after the prompt and takes the rest of the row: "Procurar: " has 10
  // bytes, so typing begins at column 11. The prompt must be Windows-1252 for its size to be its
  // width.
  const int key = ui::EditField(text, static_cast<int>(prompt.size()) + 1, kStatusRow, true,
                                console::ScreenCols - static_cast<int>(prompt.size()), maxLength);
  console::TextAttr = kTextAttr;
  WriteStatus(StatusText());
  PlaceCursor();
  return key == code::kEnter && !text.empty();
}

void Search() {
  // The typing is done in a copy, so leaving with Esc or with an empty field keeps the last search
  // text for F3.
  std::string text = Reader.searchText;
  if (!AskOnStatusRow("Procurar: ", text, 200)) return;
  Reader.searchText = text;
  // Forgets the last match, so a new text is looked for from the start of the current row, even
  // where an old match stood.
  Reader.matchLine = -1;
  FindNext();
}

// Ctrl+L: an address typed by the user, who may open anything, local files too.
void OpenTypedAddress() {
  std::string text;
  if (!AskOnStatusRow("Endere\xe7o: ", text, kMaxAddressLength)) return;
  FollowAddress(text);
}

void ToggleArticleMode() {
  Reader.articleMode = !Reader.articleMode;
  WriteStatus(StatusText());
  PlaceCursor();
  if (!Reader.articleMode) {
    Say("P\xe1gina inteira.");
    return;
  }
  if (!HasArticle()) {
    Say("S\xf3 o artigo; esta p\xe1gina n\xe3o tem um artigo que se destaque, ent\xe3o \xe9 lida inteira.");
    return;
  }
  // The current row moves only when it is outside what will be read; someone already inside the
  // article keeps their place.
  if (Reader.line < Reader.document.articleStart || Reader.line > Reader.document.articleEnd || PassedOver(Reader.line)) {
    MoveTo(Reader.document.articleStart);
    TakeAnnouncement();  // the status row shows where it went; the mode is what is said
  }
  Say("S\xf3 o artigo.");
}

void OpenInDesktopBrowser() {
  // An address that turned out not to be text comes first: it was refused here, and the page still
  // shown is another one. HandleKey forgets it at the next key that is not the browser key.
  const std::string address = Reader.notTextAddress.empty() ? Reader.document.address : Reader.notTextAddress;
  if (address.empty()) {
    speech::PlayBeep();
    return;
  }
  const launcher::BrowserOpening opening = launcher::OpenInDefaultBrowser(address, [] {
    WriteStatus("Abrindo navegador. Acione ALT F4 quando terminar.");
    Say("Abrindo navegador. Acione ALT F4 quando terminar.");
  });
  // Takes the opening notice off the screen. It has to come before the failures below, whose text
  // on the status row it would otherwise wipe out.
  DrawScreen();
  if (opening == launcher::BrowserOpening::kNoBrowser) {
    SayFailure("Nenhum navegador do computador est\xe1 configurado para abrir p\xe1ginas.");
  } else if (opening == launcher::BrowserOpening::kBrowserFailed) {
    SayFailure("O navegador do computador n\xe3o abriu a p\xe1gina.");
  }
}

void Help() {
  const std::vector<std::string> lines = HelpLines();
  for (int row = 0; row < kTextRows; ++row) {
    WriteAt(kFirstTextRow + row, row < static_cast<int>(lines.size()) ? lines[static_cast<size_t>(row)] : "", kTextAttr);
  }
  WriteStatus("Ajuda do Navelo: qualquer tecla volta para a p\xe1gina.");
  for (size_t index = 0; index < lines.size(); ++index) {
    const std::string& line = lines[index];
    // Past the last text row, the rows scroll so that the line said is shown at the bottom.
    if (index >= static_cast<size_t>(kTextRows)) {
      for (int row = 0; row < kTextRows; ++row) {
        WriteAt(kFirstTextRow + row, lines[index - static_cast<size_t>(kTextRows) + 1 + static_cast<size_t>(row)], kTextAttr);
      }
    }
    Say(line);
    speech::WaitWhileSpeechBusy();
    if (console::KeyPressed()) break;
  }
  // Takes the key that broke the loop, or waits for one when all the lines have been said. Either
  // way the key just closes the help and is not carried out as a command on the page.
  console::ReadKeyEvent();
  speech::StopSpeech();
  DrawScreen();
}

void ShowPage(Document document, int line, int top) {
  // Puts a document in place without drawing or saying anything; Arrive does both afterwards. The
  // link, field and match are reset because they are indexes into the document that is being
  // replaced.
  Reader.document = std::move(document);
  ToConsoleText(Reader.document);
  // Clamped once the new document is in place, so a saved row can never point past its end; an
  // empty page gives row 0, which callers must not use as an index before testing LineCount.
  Reader.line = std::clamp(line, 0, std::max(0, LineCount() - 1));
  Reader.top = top;
  Reader.link = -1;
  Reader.field = -1;
  Reader.matchLine = -1;
  KeepCurrentRowShown();
  ResetBrowse();
}

// Copies the whole document, so going back or forward shows the page as it was, without fetching
// it again.
Visit CurrentVisit() { return Visit{Reader.document, Reader.line, Reader.top}; }

// Where a page opens: the row its address's fragment names, else its article, else its top.
int ArrivalRow(const Document& document, const std::string& address) {
  const int anchor = RowOfFragment(document, address);
  return anchor >= 0 ? anchor : OpeningRow(document, Reader.articleMode);
}

void ShowVisit(Visit visit) {
  ShowPage(std::move(visit.document), visit.line, visit.top);
  Arrive();
}

}  // namespace

// Text and announcement are both Windows-1252 here. UTF-8 text must go to SayUtf8, which converts
// the announcement instead of the text.
void Say(std::string_view text) {
  // A move into or out of a list, table, landmark or quote is said before what it reached.
  const std::string announcement = TakeAnnouncement();
  const std::string said = announcement.empty() ? std::string(text) : announcement + ". " + std::string(text);
  if (spokenObserver) spokenObserver(said);
  speech::Speak(said);
}

void SayUtf8(std::string_view utf8) {
  // A move into or out of a list, table, landmark or quote is said before what it reached.
  const std::string announcement = TakeAnnouncement();
  const std::string said =
      announcement.empty() ? std::string(utf8) : platform::Cp1252ToUtf8(announcement) + ". " + std::string(utf8);
  if (spokenObserver) spokenObserver(platform::Utf8ToSpokenCp1252(said));
  speech::Speak(speech::Utf8Text{said});
}

void SayFailure(const std::string& text) {
  speech::PlayBeep();
  // Writing the status moves the cursor and changes the colour, so PlaceCursor follows to bring
  // both back to the page. The text stays on the status row until the next WriteStatus.
  WriteStatus(text);
  PlaceCursor();
  Say(text);
}

// Leaves the cursor on the row it wrote and the colour set to attr; code that goes back to the
// page afterwards calls PlaceCursor.
void WriteAt(int row, std::string_view text, uint8_t attr) {
  console::GotoXY(1, row);
  console::TextAttr = attr;
  console::Write(Padded(text));
  console::Flush();
}

void WriteStatus(std::string_view text) {
  // A text too long for the status row goes on over the rows above it, cut between words, so
  // that a braille display or the screen review meets it whole; those rows are the page's
  // again at the next status.
  const std::vector<std::string> rows = StatusRows(text);
  // Gives back the rows the last text covered, before the count is overwritten below: with 20 text
  // rows and 2 covered, rows 18 and 19 are drawn again.
  if (statusRowsAbove > 0) {
    for (int row = kTextRows - statusRowsAbove; row < kTextRows; ++row) DrawRow(row);
  }
  // StatusRows returns at least one row, even for an empty text, so this never goes below 0. A
  // text of three rows starts two rows above the status row and ends on it.
  statusRowsAbove = static_cast<int>(rows.size()) - 1;
  for (size_t i = 0; i < rows.size(); ++i) {
    WriteAt(kStatusRow - statusRowsAbove + static_cast<int>(i), rows[i], kStatusAttr);
  }
}


void PlaceCursor() {
  int column = 1;
  const Document& document = Reader.document;
  // A link or field left behind on another row does not count, and the cursor then goes to the
  // first column. The link is looked at before the field.
  if (Reader.link >= 0 && document.links[static_cast<size_t>(Reader.link)].line == Reader.line) {
    column = document.links[static_cast<size_t>(Reader.link)].column;
  } else if (Reader.field >= 0 && document.fields[static_cast<size_t>(Reader.field)].line == Reader.line) {
    column = document.fields[static_cast<size_t>(Reader.field)].column;
  }
  console::TextAttr = kTextAttr;
  console::GotoXY(column, kFirstTextRow + Reader.line - Reader.top);
}

void MoveTo(int line, int link, int field) {
  const int previousLink = Reader.link;
  const int previousField = Reader.field;
  // The clamp lets callers pass a row outside the document: Ctrl+End on an empty page asks for row
  // -1 and gets row 0.
  Reader.line = std::clamp(line, 0, std::max(0, LineCount() - 1));
  Reader.link = link;
  Reader.field = field;
  // A scroll changes every text row, so the whole screen is drawn. NoteRegionChange comes after
  // the move on both ways out, and callers speak after MoveTo, so that what they say carries the
  // announcement of the move.
  if (KeepCurrentRowShown()) {
    DrawScreen();
    NoteRegionChange();
    return;
  }
  // Only the rows whose highlight changed are drawn again.
  if (previousLink != Reader.link || previousField != Reader.field) {
    for (int index = 0; index < kTextRows && Reader.top + index < LineCount(); ++index) {
      const Line& row = Reader.document.lines[static_cast<size_t>(Reader.top + index)];
      // Looks for both the old and the new index, so one highlight goes and the other appears. A
      // link that wraps over two rows has a span on each, and both rows are drawn.
      const bool changed =
          std::any_of(row.links.begin(), row.links.end(),
                      [&](const LinkSpan& span) { return span.link == previousLink || span.link == Reader.link; }) ||
          std::any_of(row.fields.begin(), row.fields.end(),
                      [&](const FieldSpan& span) { return span.field == previousField || span.field == Reader.field; });
      if (changed) DrawRow(index);
    }
  }
  WriteStatus(StatusText());
  PlaceCursor();
  NoteRegionChange();
}

void ArriveAt(PageResult result, const std::string& fragmentAddress) {
  // Comes before CurrentVisit, whose copy goes into the history: pages read but not yet taken
  // would be missing from it.
  StopComingPages(false);  // the page left keeps what was read of it
  HistoryLeave(Reader.history, CurrentVisit());
  // Worked out while result still holds the document, which the next call moves away. The row is
  // also given as the top, so the page opens with it on the first text row.
  const int row = ArrivalRow(result.document, fragmentAddress);
  ShowPage(std::move(result.document), row, row);
  // Only after ShowPage, since the coming pages belong to the document that is now in Reader.
  ExpectPages(std::move(result.morePages));
  Arrive();
}

void UnlockIfPdf(PageResult& result) {
  // Asks again for as long as the result stays locked, saying its failure first each time. Esc
  // clears lockedPdf, so the result reaches the caller as an ordinary failure; Enter on an empty
  // field counts as a try.
  while (!result.ok && !result.lockedPdf.empty()) {
    const std::string prompt = "Senha do PDF: ";
    WriteAt(kStatusRow, prompt, kStatusAttr);
    Say(result.failure + " Digite a senha.");
    std::string password;
    console::TextAttr = kStatusAttr;
    // Secret: a star for each letter on the screen, a click aloud, never copied or logged.
    const int key = ui::EditField(password, static_cast<int>(prompt.size()) + 1, kStatusRow, true,
                                  console::ScreenCols - static_cast<int>(prompt.size()), ui::kMaxFieldLength, true);
    console::TextAttr = kTextAttr;
    if (key == code::kEsc) {
      result.lockedPdf.clear();
      result.failure = "Documento n\xe3o aberto: a senha n\xe3o foi digitada.";
      result.cause = "no password given";
      return;
    }
    UnlockPdf(result, password);
  }
}

void RefreshAfterFieldChange() {
  // Laying out again can change how many rows there are and where they begin, so the current row
  // is found anew from the field's new line and then clamped. ToConsoleText has to follow each
  // LayOut before anything is drawn.
  LayOut(Reader.document);
  ToConsoleText(Reader.document);
  if (Reader.field >= 0) Reader.line = Reader.document.fields[static_cast<size_t>(Reader.field)].line;
  Reader.line = std::clamp(Reader.line, 0, std::max(0, LineCount() - 1));
  KeepCurrentRowShown();
  DrawScreen();
}

}  // namespace internal

using namespace internal;

void SetSpokenObserver(SpokenObserver observer) { spokenObserver = observer; }

std::string SpokenRow(const std::string& row) {
  std::string text = row;
  // The bullet of a list item, in UTF-8 or in Windows-1252 (no UTF-8 text begins with 0x95).
  if (text.starts_with("\xe2\x80\xa2 ")) text.erase(0, 4);
  // Takes 2 bytes, the bullet and its blank; in UTF-8 the bullet alone has 3, hence the 4 above.
  if (text.starts_with("\x95 ")) text.erase(0, 2);
  // Table cells as a list; the blanks that line their columns up are not said.
  for (size_t at; (at = text.find(" | ")) != std::string::npos;) {
    // In "Nome   | Idade" the separator is found at 6 and from goes back to 4, so 5 characters
    // give way to a comma and a blank: "Nome, Idade". Each round takes one bar away, so the loop
    // ends.
    size_t from = at;
    while (from > 0 && text[from - 1] == ' ') --from;
    text.replace(from, at + 3 - from, ", ");
  }
  // Plain ASCII, so it serves both callers with UTF-8 and callers with Windows-1252 text.
  if (text.find_first_not_of(' ') == std::string::npos) return "em branco";
  return text;
}

std::string StatusText() {
  const int count = LineCount();
  // Counts the current row as read: row index 49 of 200 gives 50 * 100 / 200, or 25%, and the last
  // row gives 100%. An empty page is kept from dividing by zero.
  const int percent = count == 0 ? 0 : (Reader.line + 1) * 100 / count;
  int headings = 0;
  for (const Block& block : Reader.document.blocks) headings += block.kind == BlockKind::kHeading;
  int fields = 0;
  // A field with a negative line has no place on the page, so it is not counted.
  for (const Field& field : Reader.document.fields) fields += field.line >= 0;
  std::string status = " " + std::to_string(percent) + "%  linha " + std::to_string(count == 0 ? 0 : Reader.line + 1) +
                       " de " + std::to_string(count) + "  t\xedtulos: " + std::to_string(headings) +
                       "  links: " + std::to_string(Reader.document.links.size());
  if (fields > 0) status += "  campos: " + std::to_string(fields);
  status += Reader.articleMode && HasArticle() ? "  artigo" : "  p\xe1gina inteira";
  // The 10 is the length of the text added, its two leading blanks included; the hint is dropped
  // when it would push the status onto a second row.
  if (status.size() + 10 <= static_cast<size_t>(console::ScreenCols)) status += "  F1 ajuda";
  return status;
}

void DrawScreen() {
  WriteAt(1, " " + PageTitle(Reader.document), kTitleAttr);
  for (int row = 0; row < kTextRows; ++row) DrawRow(row);
  WriteStatus(StatusText());
  PlaceCursor();
}

void OpenFirstPage(const std::string& address) {
  PageResult result = FetchPage(address);
  UnlockIfPdf(result);
  if (!result.ok) {
    platform::LogLine("first page " + result.address + ": " + result.failure + " (" + result.cause + ")");
    if (result.notText) Reader.notTextAddress = result.address;
    // With no earlier page to stay on, the failure itself becomes the page. It keeps the address,
    // which the browser key and ReadWithEngine take from the document.
    Document message = MessageDocument("Navelo", {result.failure});
    message.address = result.address;
    ShowPage(std::move(message), 0, 0);
    return;
  }
  const int row = ArrivalRow(result.document, address);
  ShowPage(std::move(result.document), row, row);
  ExpectPages(std::move(result.morePages));
}

void Arrive() {
  DrawScreen();
  SayUtf8(Reader.document.titleUtf8);
  speech::WaitWhileSpeechBusy();
  // A key pressed during the title keeps the reading from starting and stays unread for the main
  // loop.
  if (!console::KeyPressed()) ReadToEnd();
}

bool FollowAddress(const std::string& address) {
  Reader.notTextAddress.clear();
  // A link into the page itself only moves.
  const std::string here = WithoutFragment(Reader.document.address);
  // The same address without a fragment does not enter here and is fetched again. A move inside
  // the page leaves the history as it was, since it returns before ArriveAt.
  if (!here.empty() && WithoutFragment(address) == here && !Fragment(address).empty()) {
    const int row = RowOfFragment(Reader.document, address);
    if (row < 0) {
      SayFailure("Destino n\xe3o encontrado nesta p\xe1gina.");
      return false;
    }
    MoveTo(row);
    SayCurrentRow();
    return true;
  }
  WriteStatus("Carregando " + address);
  PageResult result = FetchPage(address);
  UnlockIfPdf(result);
  if (!result.ok) {
    platform::LogLine(result.address + ": " + result.failure + " (" + result.cause + ")");
    // Kept so that the browser key, if pressed next, opens this address instead of the page still
    // shown. HandleKey cleared the old value before this key was carried out, so the new one
    // survives until the next key.
    if (result.notText) Reader.notTextAddress = result.address;
    SayFailure(result.failure);
    return false;
  }
  // Reached only with a page in hand: after a failed fetch the current page, its row and the
  // history are untouched.
  ArriveAt(std::move(result), address);
  return true;
}

// The current page read again through the browser engine, its scripts run.
bool ReadWithEngine() {
  // The fragment is left out of the request, but ArriveAt below gets the full address, so the
  // reader lands on the fragment's row again. The plain reading of the page stays in the history,
  // and going back returns to it.
  const std::string address = WithoutFragment(Reader.document.address);
  if (!IsWebAddress(address)) {
    SayFailure("S\xf3 p\xe1ginas da internet s\xe3o lidas pelo motor de navegador.");
    return false;
  }
  if (!EngineInstalled()) {
    SayFailure(std::string("O motor de navegador n\xe3o est\xe1 instalado. ") + kEngineMissing);
    return false;
  }
  WriteStatus("Carregando com JavaScript " + address);
  PageResult result = FetchWithEngine(address);
  if (!result.ok) {
    platform::LogLine("engine " + result.address + ": " + result.failure + " (" + result.cause + ")");
    SayFailure(result.notText ? "Este documento n\xe3o \xe9 uma p\xe1gina de texto." : result.failure);
    return false;
  }
  ArriveAt(std::move(result), Reader.document.address);
  return true;
}

bool GoBack() {
  // Stopped only when there is a page to go back to, or a refused key would end the reading of the
  // PDF for nothing. It comes before CurrentVisit so that the copy holds the pages already read.
  if (!Reader.history.back.empty()) StopComingPages(false);
  std::optional<Visit> visit = HistoryBack(Reader.history, CurrentVisit());
  if (!visit) {
    SayFailure("N\xe3o h\xe1 p\xe1gina anterior.");
    return false;
  }
  ShowVisit(std::move(*visit));
  return true;
}

bool GoForward() {
  // The same order and condition as in GoBack.
  if (!Reader.history.forward.empty()) StopComingPages(false);
  std::optional<Visit> visit = HistoryForward(Reader.history, CurrentVisit());
  if (!visit) {
    SayFailure("N\xe3o h\xe1 p\xe1gina seguinte.");
    return false;
  }
  ShowVisit(std::move(*visit));
  return true;
}

// Carries out one key; true keeps the reader running. False can come only from Esc, when
// StopComingPages(true) gives false. A key that means nothing here is ignored and gives true.
bool HandleKey(uint8_t key, uint8_t extended) {
  const bool browserKey = console::IsBrowserKey({key, extended});
  // Done before the key acts, so an address noted by this very key is kept. Pressing the browser
  // key again opens the same address.
  if (!browserKey) Reader.notTextAddress.clear();
  if (browserKey) {
    OpenInDesktopBrowser();
    return true;
  }
  // A key of 0 means that the code is in extended, as for arrows and function keys; otherwise key
  // is the character itself.
  if (key == 0) {
    switch (extended) {
      // Ctrl+Alt with an arrow moves cell by cell in a table, as Alt+Shift with one does.
      case code::kCtrlDown: console::AltDown() ? MoveInTable(1, 0) : NextParagraph(); break;
      case code::kCtrlUp: console::AltDown() ? MoveInTable(-1, 0) : PreviousParagraph(); break;
      case code::kCtrlLeft:
        if (console::AltDown()) MoveInTable(0, -1);
        break;
      case code::kCtrlRight:
        if (console::AltDown()) MoveInTable(0, 1);
        break;
      case code::kPageDown:
      case code::kPageUp: {
        const int step = extended == code::kPageDown ? kTextRows : -kTextRows;
        const int target = std::clamp(Reader.line + step, 0, std::max(0, LineCount() - 1));
        if (target == Reader.line) return AtEdge(), true;
        // The top moves by the same step as the row, so the current row keeps its height on the
        // screen: with 20 text rows and 100 lines, row 25 under a top of 20 becomes row 45 under a
        // top of 40. Near the ends the top is clamped.
        Reader.top = std::clamp(Reader.top + step, 0, std::max(0, LineCount() - kTextRows));
        // MoveTo draws the whole screen only when it changes the top itself. Here the top has
        // already changed, so without this call the old rows could stay on the screen.
        DrawScreen();
        MoveTo(target);
        SayCurrentRow();
        break;
      }
      case code::kCtrlHome:
        // The comma runs the move and then returns true, past the plain Ctrl+Home below.
        if (console::AltDown()) return TableEdgeCell(false), true;
        MoveTo(0);
        SayCurrentRow();
        break;
      case code::kCtrlEnd:
        if (console::AltDown()) return TableEdgeCell(true), true;
        MoveTo(LineCount() - 1);
        SayCurrentRow();
        break;
      case code::kLeft:
        if (console::AltDown() && console::ShiftDown()) MoveInTable(0, -1);
        else if (console::AltDown()) GoBack();
        break;
      case code::kRight:
        if (console::AltDown() && console::ShiftDown()) MoveInTable(0, 1);
        else if (console::AltDown()) GoForward();
        break;
      case code::kDown: if (console::AltDown() && console::ShiftDown()) MoveInTable(1, 0); else LineDown(); break;
      case code::kUp: if (console::AltDown() && console::ShiftDown()) MoveInTable(-1, 0); else LineUp(); break;
      case code::kF1: Help(); break;
      case code::kF3:
        // Without an earlier search there is nothing to repeat, so F3 asks for the text as Ctrl+F
        // does.
        if (Reader.searchText.empty()) Search();
        else FindNext();
        break;
      case code::kF7: ElementsList(); break;
      case code::kInsert:
      case code::kInsertDown: ReadToEnd(); break;
      case code::kBrailleRouting: FollowRoutedLink(); break;
      case code::kCtrlF9:  // with Alt: the screen review
        if (console::AltDown()) ui::ScreenReview();
        break;
      case ui::kSettingsKey:
        ui::SettingsMenu(kFirstTextRow);
        DrawScreen();
        SayCurrentRow();
        break;
      default: break;
    }
    return true;
  }
  switch (key) {
    case code::kEsc: return StopComingPages(true);  // the pages still being read first, then navelo
    case code::kEnter: Activate(); break;
    case ' ': {
      const int field = FieldToActOn();
      // The beep covers both a row without a field and a field that the space bar cannot change.
      if (field < 0 || !ToggleField(field)) speech::PlayBeep();
      break;
    }
    case code::kBackspace: GoBack(); break;
    case code::kTab: NextLink(!console::ShiftDown()); break;
    case code::kCtrlF: Search(); break;
    case code::kCtrlL: OpenTypedAddress(); break;
    case 'h': NextHeading(true); break;
    case 'H': NextHeading(false); break;
    case 'k': NextLink(true); break;
    case 'K': NextLink(false); break;
    case 'l': NextList(true); break;
    case 'L': NextList(false); break;
    case 'i': NextListItem(true); break;
    case 'I': NextListItem(false); break;
    case 'd': NextLandmark(true); break;
    case 'D': NextLandmark(false); break;
    case 'n': NextTextAfterLinks(true); break;
    case 'N': NextTextAfterLinks(false); break;
    case 'q': NextQuote(true); break;
    case 'Q': NextQuote(false); break;
    case 'g': NextImage(true); break;
    case 'G': NextImage(false); break;
    case 't': NextTable(true); break;
    case 'T': NextTable(false); break;
    case '1': case '2': case '3': case '4': case '5': case '6': NextHeadingOfLevel(key - '0', true); break;
    // Shift with a digit: the character the keyboard gives for it (ABNT2 and US alike for 1 to 5).
    case '!': NextHeadingOfLevel(1, false); break;
    case '@': NextHeadingOfLevel(2, false); break;
    case '#': NextHeadingOfLevel(3, false); break;
    case '$': NextHeadingOfLevel(4, false); break;
    case '%': NextHeadingOfLevel(5, false); break;
    case 0xA8:  // ABNT2's Shift+6 (a diaeresis)
    case '^': NextHeadingOfLevel(6, false); break;
    case 'a':
    case 'A': ToggleArticleMode(); break;
    case 'j':
    case 'J': ReadWithEngine(); break;
    case 'f': case 'e': case 'x': case 'c': case 'r': case 'b': NextField(static_cast<char>(key), true); break;
    case 'F': case 'E': case 'X': case 'C': case 'R': case 'B':
      // Turns the capital into its small letter, 'F' into 'f', so that NextField gets one letter
      // for each kind of field and the direction apart from it.
      NextField(static_cast<char>(key + ('a' - 'A')), false);
      break;
    default: break;
  }
  return true;
}

namespace {

int ReadKeysUntilEsc() {
  for (;;) {
    // True just while ReadKeyEvent blocks, and false again before HandleKey changes Reader.
    SetReaderWaiting(true);
    const console::KeyEvent read = console::ReadKeyEvent();
    SetReaderWaiting(false);
    // Before the key is carried out, so that it silences the old speech and not what the key
    // itself says.
    speech::StopSpeech();
    if (!HandleKey(read.key, read.extended)) break;
  }
  return 0;
}

}  // namespace

int RunReader(const std::string& address) {
  OpenFirstPage(address);
  Arrive();
  return ReadKeysUntilEsc();
}

int RunReaderOnMessage(const std::string& text) {
  ShowPage(MessageDocument("Navelo", {text}), 0, 0);
  Arrive();
  return ReadKeysUntilEsc();
}

std::vector<std::string> StatusRows(std::string_view text) {
  const size_t width = static_cast<size_t>(console::ScreenCols);
  std::vector<std::string> rows;
  while (text.size() > width && rows.size() < kMaxStatusRows - 1) {
    // Looks one character past the width, so a word that ends exactly at the edge stays whole: at
    // a width of 80, a blank at index 80 cuts there and the row is full. Without a blank, or with
    // one only at the start, the cut is at the width, so each round takes something off.
    size_t cut = text.substr(0, width + 1).find_last_of(' ');
    if (cut == std::string_view::npos || cut == 0) cut = width;
    rows.emplace_back(text.substr(0, cut));
    text.remove_prefix(cut);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  rows.emplace_back(text.substr(0, width));  // what is still longer is heard, not shown
  return rows;
}

std::vector<std::string> HelpLines() {
  // The keys that reach the program depend on the console, so three of the lines below name other
  // keys when Ctrl+Enter does not arrive.
  const bool window = console::CtrlEnterArrives();
  // Windows-1252, one line for each sentence said by Help. Some literals are split in two because
  // a hex escape takes in all the hex digits after it: unsplit, the "c" of "cio" would become part
  // of the escape.
  return {
      "Teclas do Navelo.",
      "Seta abaixo e seta acima: pr\xf3xima linha e linha anterior.",
      "Control seta abaixo e acima: pr\xf3ximo par\xe1grafo e par\xe1grafo anterior.",
      "Page Down e Page Up: pr\xf3xima tela e tela anterior.",
      "Control Home e Control End: in\xed" "cio e fim da p\xe1gina.",
      "A: alterna entre ler s\xf3 o artigo e a p\xe1gina inteira.",
      "H e Shift H: pr\xf3ximo t\xedtulo e t\xedtulo anterior.",
      "K e Shift K, ou Tab e Shift Tab: pr\xf3ximo link e link anterior.",
      "Enter: segue o link ou usa o campo atual.",
      "F7: lista de links, t\xedtulos, marcos e campos; Tab muda o tipo.",
      "F e Shift F: pr\xf3ximo campo de formul\xe1rio e campo anterior.",
      "E: campo de edi\xe7\xe3o. X: caixa de sele\xe7\xe3o. C: caixa de combina\xe7\xe3o.",
      "R: bot\xe3o de op\xe7\xe3o. B: bot\xe3o. Espa\xe7o marca a caixa ou escolhe a op\xe7\xe3o.",
      "No campo de edi\xe7\xe3o, Enter envia o formul\xe1rio e Escape sai guardando o texto.",
      "Backspace ou Alt seta esquerda: p\xe1gina anterior. Alt seta direita: avan\xe7" "a.",
      "Control F: procura um texto, voltando ao in\xed" "cio no fim. F3: pr\xf3xima ocorr\xeancia.",
      "Control L: abre um endere\xe7o digitado.",
      window ? "Insert, ou Insert com seta abaixo: l\xea da linha atual at\xe9 o fim."
             : "Insert: l\xea da linha atual at\xe9 o fim.",
      window ? "Control Enter: abre a p\xe1gina no navegador do computador."
             : "Alt Enter, ou Escape e Enter: abre a p\xe1gina no navegador do computador.",
      "J: l\xea a p\xe1gina de novo pelo motor de navegador, com JavaScript.",
      "F9: menu de configura\xe7\xf5" "es.",
      window ? "Alt Control F9: revis\xe3o da tela; Escape volta \xe0 p\xe1gina."
             : "Control R: revis\xe3o da tela; Escape volta \xe0 p\xe1gina.",
      "Escape ou Alt F4: sai do Navelo; num PDF ainda sendo lido, Escape o interrompe.",
      "1 a 6: pr\xf3ximo t\xedtulo daquele n\xedvel; com Shift, o anterior.",
      "L e Shift L: pr\xf3xima lista e lista anterior.",
      "I e Shift I: pr\xf3ximo item de lista e item anterior.",
      "D e Shift D: pr\xf3ximo marco da p\xe1gina, como navega\xe7\xe3o, principal e rodap\xe9.",
      "N e Shift N: pr\xf3ximo texto fora de links e texto anterior.",
      "Q e Shift Q: pr\xf3xima cita\xe7\xe3o e cita\xe7\xe3o anterior.",
      "G e Shift G: pr\xf3ximo gr\xe1" "fico e gr\xe1" "fico anterior.",
      "T e Shift T: pr\xf3xima tabela e tabela anterior.",
      "Control Alt setas, ou Alt Shift setas: de c\xe9lula em c\xe9lula na tabela.",
      "Control Alt Home e Control Alt End: primeira e \xfaltima c\xe9lula da tabela.",
      "Qualquer tecla interrompe a leitura.",
  };
}

}  // namespace navelo
