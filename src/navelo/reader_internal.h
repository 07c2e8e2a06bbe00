// What the reader's keys share between reader.cpp (moving, reading, links, history) and
// reader_forms.cpp (form fields).
#pragma once
#include <string>
#include <string_view>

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

// Form fields (reader_forms.cpp).
// kind: 'f' any field, 'e' edit fields, 'x' checkboxes, 'c' combo boxes, 'r' radio buttons, 'b' buttons.
void NextField(char kind, bool forward);
// The field Enter or Space acts on: the current one, else the first on the current row; -1: none.
int FieldToActOn();
// Enter on a field: edits it, opens its options, ticks it, or sends its form.
void ActivateField(int field);
// Space on a field: ticks a checkbox or chooses a radio button; false when it is of another kind.
bool ToggleField(int field);

}  // namespace navelo::internal
