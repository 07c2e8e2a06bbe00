// DuckDuckGo's HTML page read with libxml2's HTML parser, so attribute order, entities,
// extra classes and sloppy markup do not matter.
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "app/search_pages.h"

namespace app {
namespace {

struct DocumentDeleter {
  void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

std::string_view Name(const xmlNode* node) {
  return node->name != nullptr ? std::string_view(reinterpret_cast<const char*>(node->name)) : std::string_view();
}

std::string Attribute(const xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (value == nullptr) return {};
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

bool HasClass(const xmlNode* node, std::string_view wanted) {
  const std::string classes = Attribute(node, "class");
  std::size_t at = 0;
  while (at < classes.size()) {
    const std::size_t start = classes.find_first_not_of(" \t\r\n\f", at);
    if (start == std::string::npos) break;
    std::size_t end = classes.find_first_of(" \t\r\n\f", start);
    if (end == std::string::npos) end = classes.size();
    if (std::string_view(classes).substr(start, end - start) == wanted) return true;
    at = end;
  }
  return false;
}

bool IsElement(const xmlNode* node) { return node->type == XML_ELEMENT_NODE; }

// The first element below node (node itself included) that the test accepts.
template <typename Test>
const xmlNode* FindFirst(const xmlNode* node, Test test) {
  for (; node != nullptr; node = node->next) {
    if (IsElement(node)) {
      if (test(node)) return node;
      if (const xmlNode* found = FindFirst(node->children, test)) return found;
    }
  }
  return nullptr;
}

// Every element below node (node itself included) that the test accepts, not looking
// inside the ones found.
template <typename Test>
void FindAll(const xmlNode* node, Test test, std::vector<const xmlNode*>& found) {
  for (; node != nullptr; node = node->next) {
    if (!IsElement(node)) continue;
    if (test(node)) {
      found.push_back(node);
    } else {
      FindAll(node->children, test, found);
    }
  }
}

// The same for one element: itself when it is accepted, otherwise what lies inside it.
template <typename Test>
void FindAllIn(const xmlNode* node, Test test, std::vector<const xmlNode*>& found) {
  if (test(node)) {
    found.push_back(node);
  } else {
    FindAll(node->children, test, found);
  }
}

// The inside of an element again as a small HTML fragment: text with its "&", "<" and ">"
// escaped, tags without their attributes, comments and scripts dropped. The cleaner then
// reads it as it reads the original service's fragments.
void AppendFragment(const xmlNode* node, std::string& out) {
  for (; node != nullptr; node = node->next) {
    if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
      if (node->content != nullptr) out += EscapeHtml(reinterpret_cast<const char*>(node->content));
    } else if (IsElement(node) && Name(node) != "script" && Name(node) != "style") {
      out += '<';
      out += Name(node);
      out += '>';
      AppendFragment(node->children, out);
      if (node->children != nullptr) {
        out += "</";
        out += Name(node);
        out += '>';
      }
    }
  }
}

std::string Fragment(const xmlNode* node) {
  std::string out;
  if (node != nullptr) AppendFragment(node->children, out);
  return out;
}

std::string LowerAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool IsSubmit(const xmlNode* node) {
  if (Name(node) == "button") return LowerAscii(Attribute(node, "type")) != "button";
  return Name(node) == "input" && LowerAscii(Attribute(node, "type")) == "submit";
}

// Which way a submit button leads, by its label: the forward button reads "Next" (or, in
// Portuguese, "Próxima"/"Mais"), the backward one "Previous"/"Anterior" or begins with "<".
enum class Direction { kUnknown, kBack, kForward };

Direction DirectionOf(const xmlNode* button) {
  std::string label = Attribute(button, "value");
  if (Name(button) == "button") {
    xmlChar* text = xmlNodeGetContent(button);
    if (text != nullptr) {
      label += reinterpret_cast<const char*>(text);
      xmlFree(text);
    }
  }
  label = LowerAscii(label);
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

// The fields a browser sends when the button of this form is pressed: every named input
// that is not a button, in document order, and the pressed button when it has a name.
FormFields SubmittedFields(const xmlNode* form, const xmlNode* pressed) {
  std::vector<const xmlNode*> controls;
  FindAll(form->children, [](const xmlNode* n) { return Name(n) == "input" || Name(n) == "button"; }, controls);
  FormFields fields;
  for (const xmlNode* control : controls) {
    const std::string name = Attribute(control, "name");
    if (name.empty()) continue;
    const std::string type = LowerAscii(Attribute(control, "type"));
    if (IsSubmit(control) || type == "image" || type == "reset" || type == "button") {
      if (control == pressed) fields.emplace_back(name, Attribute(control, "value"));
      continue;
    }
    if ((type == "checkbox" || type == "radio") && xmlHasProp(control, reinterpret_cast<const xmlChar*>("checked")) == nullptr) {
      continue;
    }
    fields.emplace_back(name, Attribute(control, "value"));
  }
  return fields;
}

void ReadNextForm(const xmlNode* root, ServicePage& page) {
  std::vector<const xmlNode*> navigation;
  FindAllIn(root, [](const xmlNode* n) { return HasClass(n, "nav-link"); }, navigation);
  for (const xmlNode* block : navigation) {
    std::vector<const xmlNode*> forms;
    FindAllIn(block, [](const xmlNode* n) { return Name(n) == "form"; }, forms);
    for (const xmlNode* form : forms) {
      std::vector<const xmlNode*> buttons;
      FindAll(form->children, IsSubmit, buttons);
      for (const xmlNode* button : buttons) {
        if (DirectionOf(button) != Direction::kForward) continue;
        page.hasNext = true;
        page.nextForm = SubmittedFields(form, button);
        return;
      }
    }
  }
}

bool IsChallenge(const xmlNode* root) {
  return FindFirst(root, [](const xmlNode* n) {
           if (Attribute(n, "id") == "challenge-form" || HasClass(n, "anomaly-modal")) return true;
           return Name(n) == "form" && Attribute(n, "action").find("anomaly") != std::string::npos;
         }) != nullptr;
}

ServiceResult ReadResult(const xmlNode* block) {
  ServiceResult result;
  const xmlNode* link = FindFirst(block->children, [](const xmlNode* n) { return HasClass(n, "result__a"); });
  const xmlNode* snippet = FindFirst(block->children, [](const xmlNode* n) { return HasClass(n, "result__snippet"); });
  if (link != nullptr) {
    result.title = Fragment(link);
    result.url = DecodeDuckDuckGoUrl(Attribute(link, "href"));
  }
  result.content = Fragment(snippet);
  return result;
}

}  // namespace

std::string DecodeDuckDuckGoUrl(std::string_view href) {
  std::string url(href);
  if (url.rfind("//", 0) == 0) url = "https:" + url;
  for (const std::string_view redirect : {"https://duckduckgo.com/l/", "http://duckduckgo.com/l/"}) {
    if (url.rfind(redirect, 0) != 0) continue;
    const std::size_t query = url.find('?');
    if (query == std::string::npos) break;
    std::size_t at = query + 1;
    while (at < url.size()) {
      std::size_t end = url.find('&', at);
      if (end == std::string::npos) end = url.size();
      const std::string_view field = std::string_view(url).substr(at, end - at);
      if (field.rfind("uddg=", 0) == 0) return UrlDecode(field.substr(5));
      at = end + 1;
    }
    break;
  }
  return url;
}

ServicePage ReadDuckDuckGoPage(std::string_view html) {
  ServicePage page;
  if (html.empty()) return page;
  std::unique_ptr<xmlDoc, DocumentDeleter> document(
      htmlReadMemory(html.data(), static_cast<int>(std::min<std::size_t>(html.size(), 0x7FFFFFFF)), nullptr, "UTF-8",
                     HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
  if (!document) return page;
  const xmlNode* root = xmlDocGetRootElement(document.get());
  if (root == nullptr) return page;
  if (IsChallenge(root)) {
    page.challenge = true;
    return page;
  }
  std::vector<const xmlNode*> blocks;
  FindAllIn(root, [](const xmlNode* n) { return HasClass(n, "result"); }, blocks);
  for (const xmlNode* block : blocks) {
    if (HasClass(block, "result--ad")) continue;  // sponsored
    page.results.push_back(ReadResult(block));
  }
  ReadNextForm(root, page);
  return page;
}

}  // namespace app
