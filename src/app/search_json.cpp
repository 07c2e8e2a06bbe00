// SearXNG's and Brave's JSON answers, and the small text helpers the service readers share.
// The answers are read with simdjson: a page of 20 results takes it a few microseconds, where
// nlohmann's reader needed most of the 100 us a page may cost.
#include <simdjson.h>

#include <optional>

#include "app/search_pages.h"

namespace app {
namespace {

constexpr std::size_t kBravePageSize = 20;  // the count every request asks for

using simdjson::dom::element;

// One JSON text parsed by the thread's parser (its buffers are kept from answer to answer),
// or nothing for anything else. A very deep document is parsed again with room for its depth.
std::optional<element> Parse(std::string_view json) {
  thread_local simdjson::dom::parser parser;
  element root;
  simdjson::error_code error = parser.parse(json.data(), json.size()).get(root);
  if (error == simdjson::DEPTH_ERROR && parser.allocate(json.size(), json.size() / 2 + 2) == simdjson::SUCCESS) {
    error = parser.parse(json.data(), json.size()).get(root);
  }
  if (error != simdjson::SUCCESS) return std::nullopt;
  return root;
}

// The member `name` of an object; a key given twice counts with its last value, as in every
// JSON library that builds the document.
std::optional<element> Member(element value, std::string_view name) {
  simdjson::dom::object object;
  if (value.get_object().get(object) != simdjson::SUCCESS) return std::nullopt;
  std::optional<element> found;
  for (const simdjson::dom::key_value_pair field : object) {
    if (field.key == name) found = field.value;
  }
  return found;
}

// The value at root.first.second..., or nothing.
std::optional<element> At(element root, std::initializer_list<std::string_view> path) {
  std::optional<element> value = root;
  for (const std::string_view name : path) {
    value = Member(*value, name);
    if (!value) break;
  }
  return value;
}

std::string TextMember(element item, std::string_view name) {
  std::string_view text;
  const std::optional<element> member = Member(item, name);
  if (!member || member->get_string().get(text) != simdjson::SUCCESS) return {};
  return std::string(text);
}

// The objects of the array at `path` as results; other elements are skipped, and a member
// that is not a string reads as empty.
ServicePage ResultsAt(element root, std::initializer_list<std::string_view> path, std::string_view contentMember,
                      std::size_t* length = nullptr) {
  ServicePage page;
  simdjson::dom::array results;
  const std::optional<element> array = At(root, path);
  if (!array || array->get_array().get(results) != simdjson::SUCCESS) return page;
  if (length != nullptr) *length = results.size();
  for (const element item : results) {
    if (!item.is_object()) continue;
    page.results.push_back(ServiceResult{TextMember(item, "title"), TextMember(item, contentMember), TextMember(item, "url")});
  }
  return page;
}

}  // namespace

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
  const std::optional<element> root = Parse(json);
  if (!root) return ServicePage();
  ServicePage page = ResultsAt(*root, {"results"}, "content");
  // SearXNG gives plain text; escaped, it passes the HTML cleaner unchanged.
  for (ServiceResult& result : page.results) {
    result.title = EscapeHtml(result.title);
    result.content = EscapeHtml(result.content);
  }
  page.hasNext = !page.results.empty();
  return page;
}

ServicePage ReadBravePage(std::string_view json) {
  const std::optional<element> root = Parse(json);
  if (!root) return ServicePage();
  std::size_t length = 0;
  ServicePage page = ResultsAt(*root, {"web", "results"}, "description", &length);
  // The service says whether more follow; without that, a full page suggests so.
  bool more = false;
  const std::optional<element> flag = At(*root, {"query", "more_results_available"});
  page.hasNext = flag && flag->get_bool().get(more) == simdjson::SUCCESS ? more : length >= kBravePageSize;
  return page;
}

}  // namespace app
