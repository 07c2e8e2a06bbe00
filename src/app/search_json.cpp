// SearXNG's and Brave's JSON answers, and the small text helpers the service readers share.
#include <nlohmann/json.hpp>

#include "app/search_pages.h"

namespace app {
namespace {

using Json = nlohmann::json;

constexpr std::size_t kBravePageSize = 20;  // the count every request asks for

std::string TextMember(const Json& item, const char* name) {
  const auto member = item.find(name);
  if (member == item.end() || !member->is_string()) return {};
  return member->get<std::string>();
}

// The array at root.first.second... or nothing.
const Json* ArrayAt(const Json& root, std::initializer_list<const char*> path) {
  const Json* value = &root;
  for (const char* name : path) {
    if (!value->is_object()) return nullptr;
    const auto member = value->find(name);
    if (member == value->end()) return nullptr;
    value = &*member;
  }
  return value->is_array() ? value : nullptr;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string UrlDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

void AppendEscapedHtml(std::string& out, std::string_view text) {
  std::size_t plainFrom = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c != '&' && c != '<' && c != '>') continue;
    out.append(text.substr(plainFrom, at - plainFrom));
    out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : "&gt;";
    plainFrom = at + 1;
  }
  out.append(text.substr(plainFrom));
}

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendEscapedHtml(out, text);
  return out;
}

ServicePage ReadSearxngPage(std::string_view json) {
  ServicePage page;
  const Json root = Json::parse(json, nullptr, false);
  if (root.is_discarded()) return page;
  const Json* results = ArrayAt(root, {"results"});
  if (results == nullptr) return page;
  for (const Json& item : *results) {
    if (!item.is_object()) continue;
    // SearXNG gives plain text; escaped, it passes the HTML cleaner unchanged.
    page.results.push_back(
        ServiceResult{EscapeHtml(TextMember(item, "title")), EscapeHtml(TextMember(item, "content")),
                      TextMember(item, "url")});
  }
  page.hasNext = !page.results.empty();
  return page;
}

ServicePage ReadBravePage(std::string_view json) {
  ServicePage page;
  const Json root = Json::parse(json, nullptr, false);
  if (root.is_discarded()) return page;
  const Json* results = ArrayAt(root, {"web", "results"});
  if (results == nullptr) return page;
  for (const Json& item : *results) {
    if (!item.is_object()) continue;
    page.results.push_back(
        ServiceResult{TextMember(item, "title"), TextMember(item, "description"), TextMember(item, "url")});
  }
  // The service says whether more follow; without that, a full page suggests so.
  page.hasNext = results->size() >= kBravePageSize;
  if (root.contains("query") && root["query"].is_object()) {
    const auto more = root["query"].find("more_results_available");
    if (more != root["query"].end() && more->is_boolean()) page.hasNext = more->get<bool>();
  }
  return page;
}

}  // namespace app
