/*
 * Speaks a page's fields and works out the request a form makes. For sending, BuildSubmission
 * checks the action, has FormCharset settle one charset, has FormEntries collect the pairs in it,
 * and writes them into the address or a body. Typed text is Windows-1252 and the page's own values
 * are UTF-8; SentText brings both to UTF-8 and EncodeForForm then takes them to the form's
 * charset, so later steps handle bytes of that charset. SendsOnEnter supplies the submitter index
 * BuildSubmission takes, while ResetForm and CheckRadio change the fields in place.
 */
#include "navelo/forms.h"

#include <algorithm>
#include <optional>
#include <random>

#include "console/text.h"
#include "navelo/decode.h"
#include "net/http.h"
#include "platform/text_encoding.h"
#include "ui/messages.h"

namespace navelo {
namespace {

// The charset's canonical name when it is known, empty otherwise.
std::string KnownCharset(const std::string& label) {
  // The prefix test is case-sensitive, so callers lower the label first.
  if (MeansUtf8(label) || label.starts_with("utf-16")) return "utf-8";
  if (MeansWindows1252(label)) return "windows-1252";
  // The conversion is a probe: its result is dropped, and a label it fails for counts as unknown.
  if (label.empty() || !platform::Utf8ToCharset("", label)) return "";
  return label;
}

bool BlocksImplicitSubmission(const Field& field) {
  return field.kind == FieldKind::kText || field.kind == FieldKind::kPassword;
}

bool IsSubmitButton(const Field& field) {
  return field.kind == FieldKind::kButton && (field.type == "submit" || field.type == "image");
}

// Line breaks as CR LF, as forms send them.
std::string WithCrLf(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      out += "\r\n";
      // Skips the LF of a pair, so CR LF stays one break; text already in CR LF comes out
      // unchanged and can pass through twice.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The text a field sends, UTF-8: what the page gave while it is unchanged (nothing lost of the
// characters Windows-1252 lacks), else what was typed.
std::string SentText(const Field& field) {
  // Text typed and then put back as it was also counts as unchanged.
  if (field.text == field.initialText) {
    if (field.kind == FieldKind::kTextArea) return field.value;
    std::string value = field.value;
    // A one-line field cannot hold line breaks, so those in the page's value are dropped; a text
    // area keeps them for FormEntries to normalize.
    std::erase_if(value, [](char c) { return c == '\r' || c == '\n'; });
    return value;
  }
  return platform::Cp1252ToUtf8(field.text);
}

std::string Scheme(std::string_view url) {
  const size_t colon = url.find(':');
  return colon == std::string_view::npos ? std::string() : console::LowerAscii(url.substr(0, colon));
}

bool LocalPage(const Document& document) {
  const std::string scheme = Scheme(document.address);
  // An address without a scheme counts as local too. BuildSubmission accepts a file: action only
  // from such pages.
  return scheme != "http" && scheme != "https";
}

// Leaves ok at its default, false, which is what marks the refusal.
Submission Refused(std::string failure, std::string cause) {
  Submission submission;
  submission.failure = std::move(failure);
  submission.cause = std::move(cause);
  return submission;
}

// A quote would end the quoted name in the part's header and a line break would end the header
// itself: a"b goes as a%22b.
std::string MultipartName(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '"') out += "%22";
    else if (c == '\r') out += "%0D";
    else if (c == '\n') out += "%0A";
    else out += c;
  }
  return out;
}

// Sixteen random digits, drawn again for each body, make it very unlikely that a value contains
// the delimiter.
std::string Boundary() {
  std::random_device random;
  static const char kHex[] = "0123456789abcdef";
  std::string boundary = "----NaveloFormulario";
  for (int i = 0; i < 16; ++i) boundary += kHex[random() % 16];
  return boundary;
}

}  // namespace

std::string FieldKindName(const Field& field) {
  // Checked boxes and radio buttons have their state in the name itself, which is why SpokenField
  // adds nothing for them.
  switch (field.kind) {
    case FieldKind::kText:
    case FieldKind::kTextArea: return ui::GetMessageText(ui::MessageKey::QBNVFCED);
    case FieldKind::kPassword: return ui::GetMessageText(ui::MessageKey::QBNVFCSE);
    case FieldKind::kCheckbox: return field.checked ? ui::GetMessageText(ui::MessageKey::QBNVFCXM) : ui::GetMessageText(ui::MessageKey::QBNVFCXN);
    case FieldKind::kRadio: return field.checked ? ui::GetMessageText(ui::MessageKey::QBNVFRBM) : ui::GetMessageText(ui::MessageKey::QBNVFRBN);
    case FieldKind::kSelect: return ui::GetMessageText(ui::MessageKey::QBNVFCMB);
    case FieldKind::kButton: return ui::GetMessageText(ui::MessageKey::QBNVFBOT);
    case FieldKind::kHidden: return ui::GetMessageText(ui::MessageKey::QBNVFOCU);
  }
  return {};
}

std::string SpokenField(const Field& field) {
  std::string spoken = field.label.empty() ? std::string() : field.label + ", ";
  spoken += FieldKindName(field);
  switch (field.kind) {
    case FieldKind::kText:
    case FieldKind::kTextArea:
      spoken += ", " + (field.text.empty() ? ui::GetMessageText(ui::MessageKey::QBNVFVAZ) : field.text);
      break;
    case FieldKind::kPassword:
      // The size is the number of characters because the typed text has one byte for each; a
      // single character takes its own sentence.
      spoken += ", " + (field.text.empty() ? ui::GetMessageText(ui::MessageKey::QBNVFVAZ)
                                           : ui::FillSentence(field.text.size() == 1 ? ui::MessageKey::QBNVFCAR
                                                                                     : ui::MessageKey::QBNVFCRS,
                                                              {ui::Blank{std::to_string(field.text.size())}})
                                                 .text);
      break;
    case FieldKind::kSelect:
      // With no valid selection the field is spoken by its kind alone.
      if (field.selected >= 0 && static_cast<size_t>(field.selected) < field.options.size()) {
        spoken += ", " + field.options[static_cast<size_t>(field.selected)].text;
      }
      break;
    default: break;
  }
  if (field.disabled) spoken += ", " + ui::GetMessageText(ui::MessageKey::QBNVFIND);
  return spoken;
}

std::string FormCharset(const Document& document, const Form& form) {
  std::string label;
  // The added blank closes the last label. "UTF-16LE,koi8-r" returns "utf-8" at the comma, without
  // looking at the second label; the empty labels between two separators are passed over.
  for (char c : form.acceptCharset + " ") {
    if (c == ' ' || c == ',' || c == '\t') {
      const std::string known = KnownCharset(console::LowerAscii(label));
      if (!known.empty()) return known;
      label.clear();
    } else {
      label += c;
    }
  }
  const std::string page = KnownCharset(console::LowerAscii(document.charset));
  return page.empty() ? "utf-8" : page;
}

// charset must be spelled as FormCharset returns it, since the names are compared exactly.
std::string EncodeForForm(std::string_view utf8, const std::string& charset) {
  if (charset == "utf-8") return std::string(utf8);
  const bool windows1252 = charset == "windows-1252";
  // The program's own code page has a converter at hand; "?" is what it makes of what it lacks.
  const auto convert = [&](std::string_view text) -> std::optional<std::string> {
    if (!windows1252) return platform::Utf8ToCharset(text, charset);
    std::string converted = platform::Utf8ToCp1252(text);
    // More question marks out than in means a character was lost: a text with one real "?" and one
    // character the code page lacks comes out with two against one.
    if (std::count(converted.begin(), converted.end(), '?') != std::count(text.begin(), text.end(), '?')) return std::nullopt;
    return converted;
  };
  // Text that fits the charset is converted in one go; the loop below runs only when something in
  // it does not fit.
  if (auto whole = convert(utf8)) return *whole;
  // Character by character: those the charset lacks as numeric references.
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the length of the character; a stray continuation byte is taken alone,
    // so the loop still advances.
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // A character cut off at the end of the text must not read past it.
    length = std::min(length, utf8.size() - i);
    const std::string_view character = utf8.substr(i, length);
    if (auto encoded = convert(character)) {
      out += *encoded;
    } else {
      // The mask keeps the lead byte's payload and each further byte adds six bits. For the euro
      // sign, E2 82 AC, 0x7F >> 3 is 0x0F, so the code goes 2, 0x82, 0x20AC and is written
      // "&#8364;".
      char32_t code = length == 1 ? lead : lead & (0x7F >> length);
      for (size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
      out += "&#" + std::to_string(static_cast<unsigned long>(code)) + ";";
    }
    i += length;
  }
  return out;
}

std::string UrlEncodedForm(const std::vector<std::pair<std::string, std::string>>& entries) {
  const auto encode = [](std::string_view bytes) {
    std::string encoded = net::PercentEncode(bytes, "*");
    std::string out;
    for (size_t i = 0; i < encoded.size(); ++i) {
      // Blanks are replaced after encoding. With a percent sign encoded as "%25", a literal "%20"
      // in a value arrives as "%2520" and is not mistaken for a blank.
      if (encoded.compare(i, 3, "%20") == 0) {
        out += '+';
        i += 2;
      } else {
        out += encoded[i];
      }
    }
    return out;
  };
  std::string body;
  for (const auto& [name, value] : entries) {
    // Each pair writes at least "=", so the body is empty only before the first one, even when a
    // name and its value are both empty.
    if (!body.empty()) body += '&';
    body += encode(name) + "=" + encode(value);
  }
  return body;
}

std::vector<std::pair<std::string, std::string>> FormEntries(const Document& document, int form, int submitter,
                                                             const std::string& charset) {
  std::vector<std::pair<std::string, std::string>> entries;
  const auto add = [&](const std::string& name, std::string_view value) {
    entries.emplace_back(EncodeForForm(name, charset), EncodeForForm(value, charset));
  };
  for (size_t i = 0; i < document.fields.size(); ++i) {
    const Field& field = document.fields[i];
    if (field.form != form || field.disabled) continue;
    if (field.kind == FieldKind::kButton) {
      // With submitter -1 no button matches, so none is sent.
      if (static_cast<int>(i) != submitter) continue;
      if (field.type == "image") {
        // An image button sends a click position, here always 0,0: named "ir" it gives ir.x and
        // ir.y, without a name x and y. This is why buttons are handled before the test for a
        // name.
        const std::string prefix = field.name.empty() ? std::string() : field.name + ".";
        add(prefix + "x", "0");
        add(prefix + "y", "0");
      } else if (!field.name.empty()) {
        add(field.name, field.value);
      }
      continue;
    }
    if (field.name.empty()) continue;
    switch (field.kind) {
      case FieldKind::kCheckbox:
      case FieldKind::kRadio:
        if (field.checked) add(field.name, field.value);
        break;
      case FieldKind::kSelect:
        // A disabled option sends nothing, even when it is the selected one.
        if (field.selected >= 0 && static_cast<size_t>(field.selected) < field.options.size() &&
            !field.options[static_cast<size_t>(field.selected)].disabled) {
          add(field.name, field.options[static_cast<size_t>(field.selected)].value);
        }
        break;
      case FieldKind::kHidden:
        // A hidden field with this name, in upper or lower case, reports the charset used instead
        // of its own value.
        add(field.name, console::LowerAscii(field.name) == "_charset_" ? charset : field.value);
        break;
      case FieldKind::kTextArea: add(field.name, WithCrLf(SentText(field))); break;
      // Text and password fields end here; buttons have already left the loop.
      default: add(field.name, SentText(field)); break;
    }
  }
  return entries;
}

Submission BuildSubmission(const Document& document, int form, int submitter) {
  if (form < 0 || static_cast<size_t>(form) >= document.forms.size()) {
    return Refused(ui::GetMessageText(ui::MessageKey::QBNVFSEM), "no form");
  }
  const Form& target = document.forms[static_cast<size_t>(form)];
  // Only the sign of submitter is tested: from 0 up it must be a valid index into document.fields.
  const Field* button = submitter >= 0 ? &document.fields[static_cast<size_t>(submitter)] : nullptr;
  // hasAction tells a button with an empty action from one without any; for method and encoding,
  // empty means the form's own applies.
  const std::string action = button && button->hasAction ? button->action : target.action;
  const std::string method = button && !button->method.empty() ? button->method : target.method;
  const std::string enctype = button && !button->enctype.empty() ? button->enctype : target.enctype;
  const std::string scheme = Scheme(action);
  if (scheme == "javascript") {
    return Refused(ui::GetMessageText(ui::MessageKey::QBNVFJS), "javascript: action");
  }
  // Comes before the scheme tests below, where an empty action would be refused with the wrong
  // message.
  if (action.empty()) return Refused(ui::GetMessageText(ui::MessageKey::QBNVFEND), "action cannot be resolved");
  // Only a local page may send its form to a file.
  if (scheme == "file" && !LocalPage(document)) {
    return Refused(ui::GetMessageText(ui::MessageKey::QBNVFARQ),
                   "file: action on a web page");
  }
  if (scheme != "http" && scheme != "https" && scheme != "file") {
    return Refused(ui::GetMessageText(ui::MessageKey::QBNVFNPG),
                   scheme + ": action");
  }

  const std::string charset = FormCharset(document, target);
  const auto entries = FormEntries(document, form, submitter, charset);
  Submission submission;
  submission.ok = true;
  // Wider than what FormEntries sends: a filled password field counts even when it is disabled or
  // has no name.
  for (const Field& field : document.fields) {
    if (field.form == form && field.kind == FieldKind::kPassword && !field.text.empty()) submission.secret = true;
  }
  // The method is compared in lower case; whatever is not "post" is sent as GET.
  if (method == "post" && scheme != "file") {
    submission.method = "POST";
    // The fragment is not part of a request; without "#", find gives npos and the whole address is
    // kept.
    submission.url = action.substr(0, action.find('#'));
    if (enctype == "multipart/form-data") {
      const std::string boundary = Boundary();
      for (const auto& [name, value] : entries) {
        submission.body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + MultipartName(name) +
                           "\"\r\n\r\n" + WithCrLf(value) + "\r\n";
      }
      // The closing delimiter has two more hyphens; with no entries it is the whole body.
      submission.body += "--" + boundary + "--\r\n";
      submission.contentType = "multipart/form-data; boundary=" + boundary;
    } else if (enctype == "text/plain") {
      for (const auto& [name, value] : entries) submission.body += name + "=" + value + "\r\n";
      submission.contentType = "text/plain; charset=" + charset;
    } else {
      // Also the fallback for an encoding not recognized above.
      submission.body = UrlEncodedForm(entries);
      submission.contentType = "application/x-www-form-urlencoded";
    }
    return submission;
  }
  // GET (and a local page's own forms): the entries are the action's query, the fragment kept.
  const size_t hash = action.find('#');
  const std::string fragment = hash == std::string::npos ? std::string() : action.substr(hash);
  const std::string withoutFragment = action.substr(0, hash);
  // The action's own query is replaced, not extended: "p?x=1#fim" with the entry q=2 becomes
  // "p?q=2#fim".
  submission.url = withoutFragment.substr(0, withoutFragment.find('?')) + "?" + UrlEncodedForm(entries) + fragment;
  return submission;
}

bool SendsOnEnter(const Document& document, int field, int& submitter) {
  submitter = -1;
  const int form = document.fields[static_cast<size_t>(field)].form;
  if (form < 0) return false;
  int blocking = 0;
  for (size_t i = 0; i < document.fields.size(); ++i) {
    const Field& other = document.fields[i];
    if (other.form != form) continue;
    if (IsSubmitButton(other)) {
      submitter = static_cast<int>(i);
      // The first submit button decides even when disabled: Enter then sends nothing, and a later
      // enabled button is not tried. submitter is set in that case too, so it means something only
      // when the result is true.
      return !other.disabled;
    }
    blocking += BlocksImplicitSubmission(other);
  }
  // Text areas do not count here, but disabled text and password fields do.
  return blocking == 1;
}

void ResetForm(Document& document, int form) {
  for (Field& field : document.fields) {
    // Fields outside any form have a negative form index; the second test keeps a call with -1
    // from resetting them.
    if (field.form != form || form < 0) continue;
    // Once the text equals initialText again, SentText goes back to sending the page's own value.
    field.text = field.initialText;
    field.checked = field.initialChecked;
    field.selected = field.initialSelected;
  }
}

void CheckRadio(Document& document, int index) {
  Field& chosen = document.fields[static_cast<size_t>(index)];
  // A radio button without a name belongs to no group, so no other one is unchecked.
  if (!chosen.name.empty()) {
    for (Field& field : document.fields) {
      if (field.kind == FieldKind::kRadio && field.form == chosen.form && field.name == chosen.name) field.checked = false;
    }
  }
  // Must come after the loop, which unchecks the chosen button along with its group.
  chosen.checked = true;
}

}  // namespace navelo
