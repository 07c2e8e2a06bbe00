// Forms: how a field is spoken, and what sending a form asks of the site, by HTML's rules:
// only the successful controls (checked boxes, enabled fields with a name, the button that
// sent it), in document order, encoded in the form's accept-charset or the page's charset;
// GET puts them in the action's query, POST sends them as the form's encoding says.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "navelo/document.h"

namespace navelo {

// The field as it is spoken: its label, its kind, its state or value ("Buscar no site, campo
// de edi\xe7\xe3o, ch\xe1 verde"; a password is never read, only its length).
std::string SpokenField(const Field& field);
// The kind alone ("campo de edi\xe7\xe3o", "caixa de sele\xe7\xe3o", "caixa de combina\xe7\xe3o", "bot\xe3o"...).
std::string FieldKindName(const Field& field);

struct Submission {
  bool ok = false;
  std::string failure;      // why nothing is sent, Portuguese (when not ok)
  std::string cause;        // the same for the log
  std::string url;          // http(s), or file: for a local page's own forms
  std::string method = "GET";
  std::string body;         // POST
  std::string contentType;  // POST
  bool secret = false;      // a password is among the values: the address is neither shown nor logged
};

// What sending form (an index into document.forms) asks for. submitter is the button that
// sends it (a field index), -1 when Enter in a field sends it.
Submission BuildSubmission(const Document& document, int form, int submitter);

// The name and value pairs a form sends, in document order, each already in the form's charset.
std::vector<std::pair<std::string, std::string>> FormEntries(const Document& document, int form, int submitter,
                                                             const std::string& charset);
// The charset a form is sent in: the first known one of its accept-charset, else the page's
// (UTF-8 for a page in UTF-16).
std::string FormCharset(const Document& document, const Form& form);
// UTF-8 text in charset; a character the charset lacks as "&#N;", as browsers send it.
std::string EncodeForForm(std::string_view utf8, const std::string& charset);
// application/x-www-form-urlencoded, as browsers write it (blanks as "+").
std::string UrlEncodedForm(const std::vector<std::pair<std::string, std::string>>& entries);

// Whether Enter in a one-line field sends its form, and by which button (-1: none), as browsers
// do: by the form's first submit button, or without one when the field is its only text field.
bool SendsOnEnter(const Document& document, int field, int& submitter);
// The form's fields back as the page gave them.
void ResetForm(Document& document, int form);
// Chooses a radio button: the others of its group (same form, same name) are unchecked.
void CheckRadio(Document& document, int field);

}  // namespace navelo
