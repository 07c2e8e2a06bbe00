// The tokenizer follows the states of the HTML tokenizer that matter for reading (data, tag,
// attribute names and values, comment, bogus comment, raw text, RCDATA); named character
// references come from libxml2's HTML entity table, so the names it knows are the ones its
// document parser knows.
#include "app/html_events.h"

#include <libxml/HTMLparser.h>

#include <array>
#include <unordered_map>
#include <vector>

#include "console/text.h"
#include "platform/text_encoding.h"

namespace app {
namespace {

constexpr std::size_t kMaxOpenElements = 512;  // deeper elements are read as if absent
constexpr std::size_t kLongestReferenceName = 32;
constexpr std::size_t kMaxAttributes = 256;  // of one tag; later ones are read and dropped

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
using console::IsAsciiDigit;
using console::IsAsciiLetter;
using console::LowerAscii;

// A numeric reference as browsers take it: 128-159 are read as Windows-1252 (pages written
// in it say "&#150;" for a dash), and what is no character becomes the replacement character.
char32_t NumericReferenceCharacter(char32_t code) {
  if (code >= 0x80 && code <= 0x9F) return platform::Cp1252ToUnicode(static_cast<unsigned char>(code));
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0xFFFD;
  return code;
}

// The code of a named reference, or 0. The common ones are answered at once; libxml2's table
// is searched one name at a time, so what it answered is remembered.
char32_t NamedReferenceCharacter(std::string_view name) {
  if (name == "amp") return '&';
  if (name == "lt") return '<';
  if (name == "gt") return '>';
  if (name == "quot") return '"';
  if (name == "apos") return '\'';
  if (name == "nbsp") return 0xA0;
  thread_local std::unordered_map<std::string, char32_t> known;
  const std::string key(name);
  const auto found = known.find(key);
  if (found != known.end()) return found->second;
  const htmlEntityDesc* entity = htmlEntityLookup(reinterpret_cast<const xmlChar*>(key.c_str()));
  const char32_t code = entity != nullptr ? entity->value : 0;
  if (known.size() < 1024) known.emplace(key, code);
  return code;
}

// Resolves the reference at raw[at] == '&'; returns where reading goes on, having appended
// either the character or the "&" itself.
std::size_t AppendReference(std::string& out, std::string_view raw, std::size_t at, bool inAttribute) {
  std::size_t next = at + 1;
  if (next < raw.size() && raw[next] == '#') {
    ++next;
    const bool hex = next < raw.size() && (raw[next] == 'x' || raw[next] == 'X');
    if (hex) ++next;
    const std::size_t digitsAt = next;
    char32_t code = 0;
    for (; next < raw.size(); ++next) {
      const char c = raw[next];
      int digit;
      if (IsAsciiDigit(c)) digit = c - '0';
      else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      else break;
      if (code <= 0x10FFFF) code = code * (hex ? 16 : 10) + static_cast<char32_t>(digit);
    }
    if (next == digitsAt) {
      out += '&';
      return at + 1;
    }
    if (next < raw.size() && raw[next] == ';') ++next;
    platform::AppendUtf8(out, NumericReferenceCharacter(code));
    return next;
  }
  std::size_t end = next;
  while (end < raw.size() && end - next <= kLongestReferenceName && (IsAsciiLetter(raw[end]) || IsAsciiDigit(raw[end]))) ++end;
  const std::string_view name = raw.substr(next, end - next);
  const bool terminated = end < raw.size() && raw[end] == ';';
  const char32_t code = name.empty() || name.size() > kLongestReferenceName ? 0 : NamedReferenceCharacter(name);
  // Without its ";", only an old Latin-1 name counts, and in an attribute value not when an
  // "=" follows ("?a=1&copy=2" is a query string, not a copyright sign).
  const bool accepted =
      code != 0 && (terminated || (code < 0x100 && !(inAttribute && end < raw.size() && raw[end] == '=')));
  if (!accepted) {
    out += '&';
    return at + 1;
  }
  platform::AppendUtf8(out, code);
  return terminated ? end + 1 : end;
}

// The bytes of an element name mixed into one of 64 counters, so that an end tag whose
// element is not open is dropped without walking the stack.
std::size_t NameBucket(std::string_view name) {
  return (static_cast<unsigned char>(name.front()) * 7u + static_cast<unsigned char>(name.back()) * 3u + name.size()) &
         63u;
}

// What an element's start tag means for what follows it.
enum class Contents {
  kNone,           // a void element: no contents, no end tag
  kNormal,         // elements and text
  kRawText,        // text up to its own end tag, not reported (script, style)
  kEscapableText,  // text up to its own end tag, reported (title, textarea)
  kPlainText,      // the rest of the page is text
};

Contents ContentsOf(std::string_view name) {
  switch (name.size()) {
    case 2:
      return name == "br" || name == "hr" ? Contents::kNone : Contents::kNormal;
    case 3:
      if (name == "img" || name == "col" || name == "wbr") return Contents::kNone;
      return name == "xmp" ? Contents::kRawText : Contents::kNormal;
    case 4:
      if (name == "area" || name == "base" || name == "link" || name == "meta") return Contents::kNone;
      return Contents::kNormal;
    case 5:
      if (name == "input" || name == "embed" || name == "param" || name == "track") return Contents::kNone;
      if (name == "style") return Contents::kRawText;
      return name == "title" ? Contents::kEscapableText : Contents::kNormal;
    case 6:
      if (name == "source" || name == "keygen") return Contents::kNone;
      return name == "script" || name == "iframe" ? Contents::kRawText : Contents::kNormal;
    case 7:
      return name == "noembed" ? Contents::kRawText : Contents::kNormal;
    case 8:
      if (name == "noframes") return Contents::kRawText;
      return name == "textarea" ? Contents::kEscapableText : Contents::kNormal;
    case 9:
      return name == "plaintext" ? Contents::kPlainText : Contents::kNormal;
    default:
      return Contents::kNormal;
  }
}

struct Scanner {
  Scanner(std::string_view page, const HtmlEventHandler& receiver) : html(page), handler(receiver) {}
  std::string_view html;
  const HtmlEventHandler& handler;
  std::size_t at = 0;
  std::string name;  // of the tag being read
  // The attributes of the tag being read are the first attributeCount; the strings of the
  // others are kept for their capacity, so a page's attributes seldom allocate.
  std::vector<HtmlAttribute> attributes;
  std::size_t attributeCount = 0;
  std::string text;
  std::vector<std::string> open;
  std::array<unsigned, 64> openInBucket{};
};

void ReportText(Scanner& scanner, std::string_view raw) {
  if (raw.empty() || scanner.handler.text == nullptr) return;
  if (raw.find('&') == std::string_view::npos) {
    scanner.handler.text(scanner.handler.context, raw);
    return;
  }
  scanner.text.clear();
  AppendHtmlDecoded(scanner.text, raw, false);
  scanner.handler.text(scanner.handler.context, scanner.text);
}

void CloseTop(Scanner& scanner) {
  const std::string& element = scanner.open.back();
  --scanner.openInBucket[NameBucket(element)];
  if (scanner.handler.end != nullptr) scanner.handler.end(scanner.handler.context, element);
  scanner.open.pop_back();
}

void StartElement(Scanner& scanner, Contents contents) {
  const bool isVoid = contents == Contents::kNone;
  if (!isVoid && scanner.open.size() >= kMaxOpenElements) return;
  if (scanner.handler.start != nullptr) {
    scanner.handler.start(scanner.handler.context, scanner.name,
                          std::span<const HtmlAttribute>(scanner.attributes.data(), scanner.attributeCount));
  }
  if (isVoid) {
    if (scanner.handler.end != nullptr) scanner.handler.end(scanner.handler.context, scanner.name);
    return;
  }
  scanner.open.push_back(scanner.name);
  ++scanner.openInBucket[NameBucket(scanner.name)];
}

void EndElement(Scanner& scanner) {
  if (scanner.openInBucket[NameBucket(scanner.name)] == 0) return;
  std::size_t depth = scanner.open.size();
  while (depth > 0 && scanner.open[depth - 1] != scanner.name) --depth;
  if (depth == 0) return;  // not open: a stray end tag
  while (scanner.open.size() >= depth) CloseTop(scanner);
}

void AssignLowerCase(std::string& out, std::string_view text) {
  out.assign(text);  // into the capacity out already has
  for (char& c : out) c = LowerAscii(c);
}

// Reads a tag name at scanner.at into scanner.name, lower case.
void ReadTagName(Scanner& scanner) {
  const std::string_view html = scanner.html;
  const std::size_t nameAt = scanner.at;
  while (scanner.at < html.size() && !IsSpace(html[scanner.at]) && html[scanner.at] != '/' && html[scanner.at] != '>') {
    ++scanner.at;
  }
  AssignLowerCase(scanner.name, html.substr(nameAt, scanner.at - nameAt));
}

// Reads the attributes and the closing ">" of a tag; false when the page ends inside it.
bool ReadAttributes(Scanner& scanner, bool keep) {
  const std::string_view html = scanner.html;
  std::size_t& at = scanner.at;
  scanner.attributeCount = 0;
  for (;;) {
    while (at < html.size() && (IsSpace(html[at]) || html[at] == '/')) ++at;
    if (at >= html.size()) return false;
    if (html[at] == '>') {
      ++at;
      return true;
    }
    const std::size_t nameAt = at++;  // a first "=" belongs to the name
    while (at < html.size() && !IsSpace(html[at]) && html[at] != '/' && html[at] != '>' && html[at] != '=') ++at;
    const std::string_view attributeName = html.substr(nameAt, at - nameAt);
    while (at < html.size() && IsSpace(html[at])) ++at;
    std::string_view rawValue;
    if (at < html.size() && html[at] == '=') {
      ++at;
      while (at < html.size() && IsSpace(html[at])) ++at;
      if (at >= html.size()) return false;
      const char quote = html[at];
      if (quote == '"' || quote == '\'') {
        const std::size_t close = html.find(quote, at + 1);
        if (close == std::string_view::npos) return false;
        rawValue = html.substr(at + 1, close - at - 1);
        at = close + 1;
      } else {
        const std::size_t valueAt = at;
        while (at < html.size() && !IsSpace(html[at]) && html[at] != '>') ++at;
        rawValue = html.substr(valueAt, at - valueAt);
      }
    }
    if (!keep || scanner.attributeCount == kMaxAttributes) continue;
    if (scanner.attributeCount == scanner.attributes.size()) scanner.attributes.emplace_back();
    HtmlAttribute& attribute = scanner.attributes[scanner.attributeCount];
    AssignLowerCase(attribute.name, attributeName);
    bool repeated = false;  // the first of two equal names counts
    for (std::size_t earlier = 0; earlier < scanner.attributeCount && !repeated; ++earlier) {
      repeated = scanner.attributes[earlier].name == attribute.name;
    }
    if (repeated) continue;
    attribute.value.clear();
    AppendHtmlDecoded(attribute.value, rawValue, true);
    ++scanner.attributeCount;
  }
}

// Where the end tag of a raw-text element begins ("</script" in any case, then a blank, "/"
// or ">"), or the end of the page.
std::size_t FindEndTag(std::string_view html, std::size_t from, std::string_view element) {
  for (std::size_t at = html.find("</", from); at != std::string_view::npos; at = html.find("</", at + 2)) {
    const std::size_t after = at + 2 + element.size();
    if (after > html.size()) break;
    bool same = true;
    for (std::size_t i = 0; i < element.size() && same; ++i) same = LowerAscii(html[at + 2 + i]) == element[i];
    if (same && (after == html.size() || IsSpace(html[after]) || html[after] == '/' || html[after] == '>')) return at;
  }
  return html.size();
}

// After "<!": a comment runs to "-->" (or "--!>"); a doctype or anything else to ">".
void SkipDeclaration(Scanner& scanner) {
  const std::string_view html = scanner.html;
  if (html.substr(scanner.at, 2) == "--") {
    const std::size_t body = scanner.at + 2;
    if (html.substr(body, 1) == ">") {
      scanner.at = body + 1;
      return;
    }
    if (html.substr(body, 2) == "->") {
      scanner.at = body + 2;
      return;
    }
    for (std::size_t dashes = html.find("--", body); dashes != std::string_view::npos;
         dashes = html.find("--", dashes + 1)) {
      if (html.substr(dashes + 2, 1) == ">") {
        scanner.at = dashes + 3;
        return;
      }
      if (html.substr(dashes + 2, 2) == "!>") {
        scanner.at = dashes + 4;
        return;
      }
    }
    scanner.at = html.size();
    return;
  }
  const std::size_t close = html.find('>', scanner.at);
  scanner.at = close == std::string_view::npos ? html.size() : close + 1;
}

// Whether the character after a "<" begins markup; otherwise the "<" is text.
bool BeginsMarkup(char c) { return IsAsciiLetter(c) || c == '!' || c == '?' || c == '/'; }

// Reads the markup at scanner.at, just after a "<" that begins markup.
void ReadMarkup(Scanner& scanner) {
  const std::string_view html = scanner.html;
  const char first = html[scanner.at];
  if (first == '!' || first == '?') {
    if (first == '!') ++scanner.at;
    SkipDeclaration(scanner);
    return;
  }
  if (first == '/') {
    ++scanner.at;
    if (scanner.at < html.size() && html[scanner.at] == '>') {  // "</>" is nothing
      ++scanner.at;
    } else if (scanner.at >= html.size() || !IsAsciiLetter(html[scanner.at])) {
      SkipDeclaration(scanner);
    } else {
      ReadTagName(scanner);
      if (ReadAttributes(scanner, false)) EndElement(scanner);
      else scanner.at = html.size();
    }
    return;
  }
  ReadTagName(scanner);
  if (!ReadAttributes(scanner, true)) {  // the page ended inside the tag
    scanner.at = html.size();
    return;
  }
  const Contents contents = ContentsOf(scanner.name);
  StartElement(scanner, contents);
  if (contents == Contents::kNormal || contents == Contents::kNone) return;
  if (contents == Contents::kPlainText) {
    ReportText(scanner, html.substr(scanner.at));
    scanner.at = html.size();
    return;
  }
  const std::size_t end = FindEndTag(html, scanner.at, scanner.name);
  if (contents == Contents::kEscapableText) ReportText(scanner, html.substr(scanner.at, end - scanner.at));
  scanner.at = end;
}

}  // namespace

void AppendHtmlDecoded(std::string& out, std::string_view raw, bool inAttribute) {
  std::size_t at = 0;
  while (at < raw.size()) {
    const std::size_t amp = raw.find('&', at);
    if (amp == std::string_view::npos) {
      out.append(raw.substr(at));
      return;
    }
    out.append(raw.substr(at, amp - at));
    at = AppendReference(out, raw, amp, inAttribute);
  }
}

void ReadHtmlEvents(std::string_view html, const HtmlEventHandler& handler) {
  Scanner scanner(html, handler);
  std::size_t textAt = 0;
  while (scanner.at < html.size()) {
    const std::size_t open = html.find('<', scanner.at);
    if (open == std::string_view::npos) break;
    scanner.at = open + 1;
    // The text before a "<" is reported only once the "<" turns out to begin markup, so
    // that "a < b" stays one piece of text.
    if (scanner.at < html.size() && BeginsMarkup(html[scanner.at])) {
      ReportText(scanner, html.substr(textAt, open - textAt));
      ReadMarkup(scanner);
      textAt = scanner.at;
    }
  }
  ReportText(scanner, html.substr(textAt));
  while (!scanner.open.empty()) CloseTop(scanner);
}

}  // namespace app
