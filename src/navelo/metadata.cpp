/*
 * Cuts the JSON-LD text into scripts and searches each one that parses, depth first, for an
 * article's body and headline. The searches share one ArticleMetadata: a headline found in one
 * script is kept while later ones are read. A non-empty articleBody in it is the stop signal, for
 * the recursion and for the loop over scripts alike.
 */
#include "navelo/metadata.h"

#include <nlohmann/json.hpp>

#include "navelo/decode.h"

namespace navelo {
namespace {

constexpr int kMaxDepth = 32;

// Whether the JSON text nests deeper than kMaxDepth (strings skipped): such a script is no
// page's metadata, and is not parsed.
bool TooDeep(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Steps over the escaped character, so that an escaped quote does not end the string.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++depth > kMaxDepth) return true;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return false;
}

std::string Collapse(std::string_view text) {
  std::string out;
  bool space = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f') {
      // A blank is only noted here and written before the next other character, so none opens a
      // line: " a \t b \n\n c" becomes "a b\nc".
      space = !out.empty() && out.back() != '\n';
    } else if (c == '\n') {
      while (!out.empty() && out.back() == ' ') out.pop_back();
      if (!out.empty() && out.back() != '\n') out += '\n';
      space = false;
    } else {
      if (space) out += ' ';
      space = false;
      out += c;
    }
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

std::string StringOf(const nlohmann::json& value) {
  if (value.is_string()) return Collapse(PageTextUtf8(RepairUtf8(value.get<std::string>())));
  if (value.is_array() && !value.empty()) return StringOf(value.front());
  return {};
}

void Search(const nlohmann::json& node, ArticleMetadata& found, int depth) {
  if (depth > kMaxDepth || !found.articleBody.empty()) return;
  if (node.is_array()) {
    for (const nlohmann::json& item : node) Search(item, found, depth + 1);
    return;
  }
  if (!node.is_object()) return;
  const auto body = node.find("articleBody");
  if (body != node.end()) {
    std::string text = StringOf(*body);
    // An articleBody that gives no text does not end the search: the object's nested values are
    // still tried.
    if (!text.empty()) {
      found.articleBody = std::move(text);
      const auto headline = node.find("headline");
      // Replaces a headline found earlier, which may be another object's; without one here, the
      // earlier stays.
      if (headline != node.end()) found.headline = StringOf(*headline);
      return;
    }
  }
  if (found.headline.empty()) {
    const auto headline = node.find("headline");
    if (headline != node.end()) found.headline = StringOf(*headline);
  }
  for (const auto& [key, value] : node.items()) {
    if (value.is_structured()) Search(value, found, depth + 1);
  }
}

}  // namespace

ArticleMetadata ReadArticleMetadata(std::string_view jsonLd) {
  ArticleMetadata found;
  size_t at = 0;
  while (at < jsonLd.size() && found.articleBody.empty()) {
    size_t end = jsonLd.find('\x1e', at);
    if (end == std::string_view::npos) end = jsonLd.size();
    const std::string_view script = jsonLd.substr(at, end - at);
    // Moved on before the checks below, since their continue would otherwise read the same script
    // forever.
    at = end + 1;
    if (script.find_first_not_of(" \t\r\n") == std::string_view::npos || TooDeep(script)) continue;
    // With exceptions off, bad JSON comes back as a discarded value.
    const nlohmann::json parsed = nlohmann::json::parse(script, nullptr, false);
    if (!parsed.is_discarded()) Search(parsed, found, 0);
  }
  return found;
}

}  // namespace navelo
