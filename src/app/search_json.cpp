// SearXNG's, Brave's and Wikipedia's JSON answers, and the small text helpers the service
// readers share.
// The answers are read with simdjson: a page of 20 results takes it a few microseconds, where
// nlohmann's reader needed most of the 100 us a page may cost.
#include <simdjson.h>

#include <algorithm>
#include <cctype>
#include <optional>

#include "app/html_events.h"
#include "app/search_pages.h"
#include "net/http.h"

namespace app {
namespace {

constexpr std::size_t kBravePageSize = 20;  // the count every request asks for

using simdjson::dom::element;

// The JSON text with every integer too long for 64 bits written as a decimal fraction
// ("12345678901234567890123" becomes "12345678901234567890123.0"), which simdjson reads as a
// double, as other JSON readers read such integers; strings are left as they are.
std::string WithLongIntegersAsFractions(std::string_view json) {
  constexpr std::size_t kLongestExactDigits = 18;
  std::string out;
  out.reserve(json.size() + 16);
  bool inString = false;
  for (std::size_t i = 0; i < json.size();) {
    const char c = json[i];
    if (inString) {
      out += c;
      if (c == '\\' && i + 1 < json.size()) out += json[++i];
      if (c == '"') inString = false;
      ++i;
      continue;
    }
    if (c == '"') inString = true;
    if (c != '-' && !std::isdigit(static_cast<unsigned char>(c))) {
      out += c;
      ++i;
      continue;
    }
    // A whole number: sign, integer digits, then a fraction and an exponent if any.
    auto digitsFrom = [&](std::size_t at) {
      while (at < json.size() && std::isdigit(static_cast<unsigned char>(json[at]))) ++at;
      return at;
    };
    const std::size_t firstDigit = i + (c == '-' ? 1 : 0);
    std::size_t end = digitsFrom(firstDigit);
    const std::size_t integerDigits = end - firstDigit;
    bool integer = true;
    if (end < json.size() && json[end] == '.') {
      integer = false;
      end = digitsFrom(end + 1);
    }
    if (end < json.size() && (json[end] == 'e' || json[end] == 'E')) {
      integer = false;
      ++end;
      if (end < json.size() && (json[end] == '+' || json[end] == '-')) ++end;
      end = digitsFrom(end);
    }
    out.append(json.substr(i, end - i));
    if (integer && integerDigits > kLongestExactDigits) out += ".0";
    i = std::max(end, i + 1);
  }
  return out;
}

// Parses json into root; a very deep document is parsed again with room for its depth.
simdjson::error_code ParseAnyDepth(simdjson::dom::parser& parser, std::string_view json, element& root) {
  simdjson::error_code error = parser.parse(json.data(), json.size()).get(root);
  if (error == simdjson::DEPTH_ERROR && parser.allocate(json.size(), json.size() / 2 + 2) == simdjson::SUCCESS) {
    error = parser.parse(json.data(), json.size()).get(root);
  }
  return error;
}

// One JSON text parsed by the thread's parser (its buffers are kept from answer to answer),
// or nothing for anything else. Integers that do not fit in 64 bits are read as doubles. The
// parser copies the text, so the element does not refer to it.
std::optional<element> Parse(std::string_view json) {
  thread_local simdjson::dom::parser parser;
  element root;
  simdjson::error_code error = ParseAnyDepth(parser, json, root);
  if (error == simdjson::NUMBER_ERROR) error = ParseAnyDepth(parser, WithLongIntegersAsFractions(json), root);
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

// The characters of an HTML fragment's numeric references ("McDonald&#x27;s", "&#8211;"),
// escaped again where they are markup; named references stay for the cleaner, which knows
// its own table of names but no numbers.
std::string ResolveNumericReferences(std::string_view html) {
  if (html.find("&#") == std::string_view::npos) return std::string(html);
  std::string out;
  out.reserve(html.size());
  std::size_t plainFrom = 0;
  for (std::size_t at = html.find("&#"); at != std::string_view::npos; at = html.find("&#", at)) {
    std::size_t end = at + 2;
    while (end < html.size() && std::isalnum(static_cast<unsigned char>(html[end]))) ++end;
    if (end < html.size() && html[end] == ';') ++end;
    out.append(html.substr(plainFrom, at - plainFrom));
    std::string character;
    AppendHtmlDecoded(character, html.substr(at, end - at), false);
    AppendEscapedHtml(out, character);
    plainFrom = at = end;
  }
  out.append(html.substr(plainFrom));
  return out;
}

// An article's title as MediaWiki writes it in an address: blanks as underscores, and the
// punctuation it leaves as it is.
std::string ArticlePath(std::string_view title) {
  std::string underscored(title);
  std::replace(underscored.begin(), underscored.end(), ' ', '_');
  const std::string encoded = net::UrlEncode(underscored);
  std::string path;
  path.reserve(encoded.size());
  for (std::size_t at = 0; at < encoded.size(); ++at) {
    if (encoded[at] == '%' && at + 2 < encoded.size()) {
      const std::string_view code = std::string_view(encoded).substr(at + 1, 2);
      static constexpr std::pair<std::string_view, char> kKept[] = {
          {"28", '('}, {"29", ')'}, {"2C", ','}, {"3A", ':'}, {"2F", '/'}, {"21", '!'}, {"27", '\''}};
      const auto kept = std::find_if(std::begin(kKept), std::end(kKept), [code](const auto& k) { return k.first == code; });
      if (kept != std::end(kKept)) {
        path += kept->second;
        at += 2;
        continue;
      }
    }
    path += encoded[at];
  }
  return path;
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
  simdjson::dom::array engines;
  const std::optional<element> failed = At(*root, {"unresponsive_engines"});
  if (failed && failed->get_array().get(engines) == simdjson::SUCCESS) {
    for (const element pair : engines) {
      simdjson::dom::array fields;
      std::string_view engine, reason;
      if (pair.get_array().get(fields) != simdjson::SUCCESS || fields.size() < 1 ||
          fields.at(0).get_string().get(engine) != simdjson::SUCCESS) {
        continue;
      }
      if (fields.size() < 2 || fields.at(1).get_string().get(reason) != simdjson::SUCCESS) reason = "";
      page.unresponsive.emplace_back(std::string(engine), std::string(reason));
    }
  }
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
  for (ServiceResult& result : page.results) {
    result.title = ResolveNumericReferences(result.title);
    result.content = ResolveNumericReferences(result.content);
  }
  return page;
}

ServicePage ReadWikipediaPage(std::string_view json, std::string_view articleBase) {
  const std::optional<element> root = Parse(json);
  if (!root) return ServicePage();
  ServicePage page;
  if (At(*root, {"error"})) {
    page.refused = true;
    return page;
  }
  page = ResultsAt(*root, {"query", "search"}, "snippet");
  for (ServiceResult& result : page.results) {
    result.url = result.title.empty() ? std::string() : std::string(articleBase) + ArticlePath(result.title);
    result.title = EscapeHtml(result.title);
  }
  int64_t offset = 0;
  const std::optional<element> next = At(*root, {"continue", "sroffset"});
  if (next && next->get_int64().get(offset) == simdjson::SUCCESS && offset > 0) {
    page.hasNext = true;
    page.nextForm.emplace_back("sroffset", std::to_string(offset));
  }
  return page;
}

}  // namespace app
