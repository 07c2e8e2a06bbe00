// HTML read as a stream of element and text events, for pages that are scanned for a few
// marked blocks and then thrown away (a search service's result page). It follows the HTML
// tokenizer's rules (quoted and bare attribute values in any order, character references,
// comments, script and style contents, void elements) and keeps a stack of open elements, so
// that every start has its end: an end tag closes what was left open inside its element, a
// stray end tag is ignored and what is open when the page stops is closed there.
//
// It builds no tree and copies only names, attribute values and text, which keeps a 60 KB
// result page well under a millisecond (libxml2's HTML parser takes several times as long
// on the long attribute values such pages are made of). Pages read as documents go through
// libxml2.
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace app {

struct HtmlAttribute {
  std::string name;   // lower case
  std::string value;  // character references resolved, UTF-8
};

// The receiver of the events; element names are lower case. Text comes with its character
// references resolved; the contents of script, style and the like are not reported.
struct HtmlEventHandler {
  void* context = nullptr;
  void (*start)(void* context, std::string_view element, std::span<const HtmlAttribute> attributes) = nullptr;
  void (*end)(void* context, std::string_view element) = nullptr;
  void (*text)(void* context, std::string_view text) = nullptr;
};

// Reads the UTF-8 page from start to end, calling the handler in document order.
void ReadHtmlEvents(std::string_view html, const HtmlEventHandler& handler);

// Appends `raw` to `out` with its character references ("&amp;", "&#233;", "&#xE9;",
// "&hellip;") resolved to UTF-8, as HTML text or, with `inAttribute`, an attribute value.
void AppendHtmlDecoded(std::string& out, std::string_view raw, bool inAttribute);

}  // namespace app
