// DuckDuckGo's HTML page read as HTML events (elements with their attributes, and text), so
// attribute order, entities, extra classes and sloppy markup do not matter. The reader keeps
// only what it is inside of.
#include <algorithm>
#include <climits>

#include "app/html_events.h"
#include "app/search_pages.h"
#include "console/text.h"
#include "net/http.h"

namespace app {
namespace {

bool IsHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// The classes the reader looks for, found in one pass over an element's class list (whole
// names only: "result__body" is not "result").
enum ClassFlag : unsigned {
  kResultClass = 1u << 0,      // result
  kSponsoredClass = 1u << 1,   // result--ad
  kTitleLinkClass = 1u << 2,   // result__a
  kSnippetClass = 1u << 3,     // result__snippet
  kNavigationClass = 1u << 4,  // nav-link
  kChallengeClass = 1u << 5,   // anomaly-modal
  kNoResultClass = 1u << 6,    // result--no-result ("No more results.")
};

unsigned ClassesOf(std::string_view classes) {
  unsigned flags = 0;
  std::size_t at = 0;
  while (at < classes.size()) {
    while (at < classes.size() && IsHtmlSpace(classes[at])) ++at;
    std::size_t end = at;
    while (end < classes.size() && !IsHtmlSpace(classes[end])) ++end;
    const std::string_view name = classes.substr(at, end - at);
    if (name == "result") flags |= kResultClass;
    else if (name == "result--ad") flags |= kSponsoredClass;
    else if (name == "result__a") flags |= kTitleLinkClass;
    else if (name == "result__snippet") flags |= kSnippetClass;
    else if (name == "nav-link") flags |= kNavigationClass;
    else if (name == "anomaly-modal") flags |= kChallengeClass;
    else if (name == "result--no-result") flags |= kNoResultClass;
    at = end;
  }
  return flags;
}

// The attributes of one start tag that the reader looks at.
struct Attributes {
  std::string_view id, href, name, value, type, action;
  unsigned classes = 0;  // ClassFlag
  bool checked = false;
  explicit Attributes(std::span<const HtmlAttribute> all) {
    for (const HtmlAttribute& attribute : all) {
      const std::string_view key = attribute.name;
      const std::string_view text = attribute.value;
      if (key == "class") classes = ClassesOf(text);
      else if (key == "id") id = text;
      else if (key == "href") href = text;
      else if (key == "name") name = text;
      else if (key == "value") value = text;
      else if (key == "type") type = text;
      else if (key == "action") action = text;
      else if (key == "checked") checked = true;
    }
  }
};

// Which way a submit button leads, by its label: the forward button reads "Next" (or, in
// Portuguese, "Próxima"/"Mais"), the backward one "Previous"/"Anterior" or begins with "<".
enum class Direction { kUnknown, kBack, kForward };

Direction DirectionOf(std::string_view labelText) {
  const std::string label = console::LowerAscii(labelText);
  const std::size_t first = label.find_first_not_of(" \t\r\n");
  if (label.find("prev") != std::string::npos || label.find("anterior") != std::string::npos ||
      (first != std::string::npos && label[first] == '<')) {
    return Direction::kBack;
  }
  if (label.find("next") != std::string::npos || label.find("pr\xC3\xB3xim") != std::string::npos ||
      label.find("mais") != std::string::npos || label.find('>') != std::string::npos) {
    return Direction::kForward;
  }
  return Direction::kUnknown;
}

// A control of the form being read; buttons are sent only when they are the one pressed.
struct Control {
  std::string name, value;
  bool button = false;
  bool forward = false;
};

// The pseudo-result with which the service ends a query's results: titled "EOF", it links to
// another engine's search page.
bool IsEndMarker(const ServiceResult& result) {
  const std::size_t first = result.title.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return false;
  const std::size_t last = result.title.find_last_not_of(" \t\r\n");
  return result.title.compare(first, last - first + 1, "EOF") == 0 && result.url.find("/search?") != std::string::npos;
}

constexpr int kOutside = INT_MAX;  // depth of something the reader is not inside of

struct Reader {
  ServicePage page;
  int depth = 0;

  // The result block being read.
  int resultDepth = kOutside;
  bool sponsored = false;
  bool endOfResults = false;  // the service's own end marker was met
  bool haveLink = false, haveSnippet = false;
  ServiceResult result;
  // The title link or snippet whose inside is copied as a fragment, and the stack of where
  // each open element's fragment began (to leave out the end tag of an empty one).
  std::string* fragment = nullptr;
  int fragmentDepth = kOutside;
  int skipDepth = kOutside;  // a script or style inside the fragment
  std::vector<std::size_t> openedAt;

  // The page navigation and the form being read inside it.
  int navigationDepth = kOutside;
  int formDepth = kOutside;
  std::vector<Control> controls;
  int buttonDepth = kOutside;  // a <button>, whose label is its text
  std::string buttonLabel;
};

void StartForm(Reader& reader) {
  reader.formDepth = reader.depth;
  reader.controls.clear();
}

void EndForm(Reader& reader) {
  reader.formDepth = kOutside;
  const auto pressed = std::find_if(reader.controls.begin(), reader.controls.end(),
                                    [](const Control& c) { return c.button && c.forward; });
  if (pressed == reader.controls.end()) return;
  reader.page.hasNext = true;
  for (auto control = reader.controls.begin(); control != reader.controls.end(); ++control) {
    if (control->name.empty() || (control->button && control != pressed)) continue;
    reader.page.nextForm.emplace_back(control->name, control->value);
  }
}

void FormControl(Reader& reader, std::string_view element, const Attributes& attributes) {
  const std::string type = console::LowerAscii(attributes.type);
  if (element == "button") {
    if (type == "button" || type == "reset") return;
    reader.controls.push_back(Control{std::string(attributes.name), std::string(attributes.value), true, false});
    reader.buttonDepth = reader.depth;
    reader.buttonLabel = std::string(attributes.value);
    return;
  }
  if (type == "submit") {
    reader.controls.push_back(Control{std::string(attributes.name), std::string(attributes.value), true,
                                      DirectionOf(attributes.value) == Direction::kForward});
  } else if (type == "image" || type == "reset" || type == "button") {
    return;
  } else if ((type == "checkbox" || type == "radio") && !attributes.checked) {
    return;
  } else {
    reader.controls.push_back(Control{std::string(attributes.name), std::string(attributes.value)});
  }
}

void OnStart(void* context, std::string_view element, std::span<const HtmlAttribute> all) {
  auto& reader = *static_cast<Reader*>(context);
  ++reader.depth;
  const Attributes attributes(all);

  if (attributes.id == "challenge-form" || (attributes.classes & kChallengeClass) != 0 ||
      (element == "form" && attributes.action.find("anomaly") != std::string_view::npos)) {
    reader.page.refused = true;
  }
  if ((attributes.classes & kNoResultClass) != 0) reader.endOfResults = true;

  if (reader.fragment != nullptr) {
    if (reader.skipDepth == kOutside && (element == "script" || element == "style")) reader.skipDepth = reader.depth;
    if (reader.skipDepth == kOutside) {
      *reader.fragment += '<';
      *reader.fragment += element;
      *reader.fragment += '>';
    }
    reader.openedAt.push_back(reader.fragment->size());
  } else if (reader.resultDepth == kOutside) {
    if ((attributes.classes & kResultClass) != 0) {
      reader.resultDepth = reader.depth;
      reader.sponsored = (attributes.classes & kSponsoredClass) != 0;
      reader.haveLink = reader.haveSnippet = false;
      reader.result = ServiceResult();
    }
  } else if (!reader.haveLink && (attributes.classes & kTitleLinkClass) != 0) {
    reader.haveLink = true;
    reader.result.url = DecodeDuckDuckGoUrl(attributes.href);
    reader.fragment = &reader.result.title;
    reader.fragmentDepth = reader.depth;
  } else if (!reader.haveSnippet && (attributes.classes & kSnippetClass) != 0) {
    reader.haveSnippet = true;
    reader.fragment = &reader.result.content;
    reader.fragmentDepth = reader.depth;
  }

  if (reader.page.hasNext) return;  // the forward form is found; later ones do not count
  if (reader.navigationDepth == kOutside && (attributes.classes & kNavigationClass) != 0) {
    reader.navigationDepth = reader.depth;
  }
  if (reader.navigationDepth == kOutside) return;
  if (element == "form" && reader.formDepth == kOutside) {
    StartForm(reader);
  } else if (reader.formDepth != kOutside && (element == "input" || element == "button")) {
    FormControl(reader, element, attributes);
  }
}

void OnEnd(void* context, std::string_view element) {
  auto& reader = *static_cast<Reader*>(context);
  if (reader.fragment != nullptr && reader.depth > reader.fragmentDepth) {
    const std::size_t opened = reader.openedAt.empty() ? 0 : reader.openedAt.back();
    if (!reader.openedAt.empty()) reader.openedAt.pop_back();
    if (reader.skipDepth == kOutside && reader.fragment->size() > opened) {
      *reader.fragment += "</";
      *reader.fragment += element;
      *reader.fragment += '>';
    }
    if (reader.depth == reader.skipDepth) reader.skipDepth = kOutside;
  } else if (reader.depth == reader.fragmentDepth) {
    reader.fragment = nullptr;
    reader.fragmentDepth = kOutside;
    reader.openedAt.clear();
  }
  if (reader.depth == reader.resultDepth) {
    if (IsEndMarker(reader.result)) reader.endOfResults = true;
    if (!reader.sponsored && !reader.endOfResults) reader.page.results.push_back(std::move(reader.result));
    reader.resultDepth = kOutside;
  }
  if (reader.depth == reader.buttonDepth) {
    reader.buttonDepth = kOutside;
    if (!reader.controls.empty()) reader.controls.back().forward = DirectionOf(reader.buttonLabel) == Direction::kForward;
  }
  if (reader.depth == reader.formDepth) EndForm(reader);
  if (reader.depth == reader.navigationDepth) reader.navigationDepth = kOutside;
  --reader.depth;
}

void OnText(void* context, std::string_view piece) {
  auto& reader = *static_cast<Reader*>(context);
  if (reader.fragment != nullptr && reader.skipDepth == kOutside) AppendEscapedHtml(*reader.fragment, piece);
  if (reader.buttonDepth != kOutside) reader.buttonLabel += piece;
}

}  // namespace

std::string DecodeDuckDuckGoUrl(std::string_view href) {
  std::string url(href);
  if (url.starts_with("//")) url = "https:" + url;
  for (const std::string_view redirect : {"https://duckduckgo.com/l/", "http://duckduckgo.com/l/"}) {
    if (!url.starts_with(redirect)) continue;
    const std::size_t query = url.find('?');
    if (query == std::string::npos) break;
    std::size_t at = query + 1;
    while (at < url.size()) {
      std::size_t end = url.find('&', at);
      if (end == std::string::npos) end = url.size();
      const std::string_view field = std::string_view(url).substr(at, end - at);
      if (field.starts_with("uddg=")) return net::UrlDecode(field.substr(5));
      at = end + 1;
    }
    break;
  }
  return url;
}

ServicePage ReadDuckDuckGoPage(std::string_view html) {
  Reader reader;
  ReadHtmlEvents(html, HtmlEventHandler{&reader, OnStart, OnEnd, OnText});
  if (reader.page.refused) reader.page.results.clear();
  if (reader.page.refused || reader.endOfResults) {
    reader.page.hasNext = false;
    reader.page.nextForm.clear();
  }
  return reader.page;
}

}  // namespace app
