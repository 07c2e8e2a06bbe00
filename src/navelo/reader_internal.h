// What the reader's keys share between reader.cpp (moving, reading, links, history) and
// reader_forms.cpp (form fields).
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_codes.h"
#include "navelo/fetch.h"
#include "navelo/reader.h"

namespace navelo::internal {

namespace code = console::keycode;

void Say(std::string_view text);
// Page text in UTF-8: every letter to the engines that read Unicode, the spoken Windows-1252
// form to the others (speech::Utf8Text).
void SayUtf8(std::string_view utf8);
// A beep, the text on the status row and said; the page stays.
void SayFailure(const std::string& text);
void WriteAt(int row, std::string_view text, uint8_t attr);
void WriteStatus(std::string_view text);
void PlaceCursor();
// Moves to a row and shows it; the link or field given stays current (-1: none).
void MoveTo(int line, int link = -1, int field = -1);
// The page fetched becomes current, the one left goes into the history; then it is read.
void ArriveAt(PageResult result, const std::string& fragmentAddress);
// A PDF that asks for its password: the password is asked with the field editor, echoing no
// letter, until it opens or the user gives up with Esc (result then tells that).
void UnlockIfPdf(PageResult& result);
// Relays the page out after a field changed, keeping the current field in view.
void RefreshAfterFieldChange();

// Whatever a key can go to on the page (reader_elements.cpp): a link, a form field, a heading or
// a landmark, where it begins. The quick keys and the elements list (F7) move over it alike.
enum class ElementKind { kLink, kHeading, kLandmark, kField };
struct Element {
  ElementKind kind = ElementKind::kLink;
  int index = 0;   // into Document::links, Document::fields, Document::blocks or PageStructure::regions
  int line = 0;    // the row it begins on
  int column = 0;  // where on that row; 0 for a heading or landmark, which takes its whole row
};
// The page's elements of a kind, in page order (hidden fields left out).
std::vector<Element> Elements(ElementKind kind);
// The column on the reader's row after which the next element is looked for: the current link's
// or field's when it is on that row, else 0.
int CurrentColumn();
// The element after (forward) or before the reader's place; -1 when none.
int NextElement(const std::vector<Element>& elements, bool forward);
// Moves to an element (it becomes the current link or field) and says it.
void GoToElement(const Element& element);
// How an element is named in the elements list and said when gone to.
std::string ElementText(const Element& element);
// F7: the page's links, headings, landmarks and form fields, one kind at a time in the option
// menu; Tab and Shift+Tab change the kind, a letter goes to the next entry that begins with it,
// Enter goes to the entry (a link is followed).
void ElementsList();
void FollowLink(int link);

// The later pages of a long or scanned PDF (reader_pages.cpp): taken into the page as they
// come, a soft waiting sound while the user is not read to; reading to the end waits for them.
void ExpectPages(std::shared_ptr<PdfPages> pages);
bool PagesComing();
// Stops them, keeping what was read; said when tell. False when none were coming (all had
// come: nothing to stop).
bool StopComingPages(bool tell);
// Reading to the end came to the last row while pages are coming: waits for more rows, heard;
// false when a key was pressed or no more came.
bool WaitForMoreRows();
// Set while the reader itself waits (for a key, or reads aloud): the screen is its own, so
// the pages that come are shown at once.
void SetReaderWaiting(bool waiting);

// Form fields (reader_forms.cpp).
// kind: 'f' any field, 'e' edit fields, 'x' checkboxes, 'c' combo boxes, 'r' radio buttons, 'b' buttons.
void NextField(char kind, bool forward);
// The field Enter or Space acts on: the current one, else the first on the current row; -1: none.
int FieldToActOn();
// Enter on a field: edits it, opens its options, ticks it, or sends its form.
void ActivateField(int field);
// Space on a field: ticks a checkbox or chooses a radio button; false when it is of another kind.
bool ToggleField(int field);

// Browse mode's quick keys over the page's structure (reader_browse.cpp).
// A new page: nothing entered yet, the reader's first row taken as where it stands.
void ResetBrowse();
// After a move: what the move entered or left is shown on the status row and the braille
// display, and said before the next text (TakeAnnouncement).
void NoteRegionChange();
// Goes to a region's first block and says what it is, then its first text.
void GoToRegion(int region);
std::string TakeAnnouncement();
void NextHeadingOfLevel(int level, bool forward);
void NextList(bool forward);
void NextListItem(bool forward);
void NextLandmark(bool forward);
void NextQuote(bool forward);
void NextTable(bool forward);
void NextTextAfterLinks(bool forward);
void NextImage(bool forward);
// The cell keys: a step of rows and columns, or the table's first or last cell.
void MoveInTable(int rows, int columns);
void TableEdgeCell(bool last);

}  // namespace navelo::internal
