// SearXNG's and Brave's JSON answers, and the small text helpers the service readers share.
#include <nlohmann/json.hpp>

#include "app/search_pages.h"

namespace app {
namespace {

using Json = nlohmann::json;

constexpr std::size_t kBravePageSize = 20;  // the count every request asks for

// Reads a JSON answer as events (no document is built, which would cost more than all the
// rest) and keeps the results: the string members of the objects in the array at
// `arrayPath` from the root, and one boolean at `flagPath`. Other values are skipped; a
// member that is not a string reads as empty.
struct ResultCollector {
  struct Frame {
    bool isArray;
    std::string key;  // under which the parent holds it; empty in an array
  };
  std::vector<std::string_view> arrayPath;
  std::string_view titleMember, contentMember, urlMember;
  std::vector<std::string_view> flagPath;

  std::vector<Frame> open;
  std::string key;  // the key of the value that comes next
  ServiceResult result;
  ServicePage page;
  std::size_t arrayLength = 0;
  bool flag = false, haveFlag = false;

  // Whether the open containers are the root object and the objects and array of the path.
  bool At(const std::vector<std::string_view>& path, std::size_t arrayAt) const {
    if (open.size() < path.size() + 1 || open[0].isArray) return false;
    for (std::size_t i = 1; i <= path.size(); ++i) {
      if (open[i].key != path[i - 1] || open[i].isArray != (i == arrayAt)) return false;
    }
    return true;
  }
  bool InArray() const { return open.size() == arrayPath.size() + 1 && At(arrayPath, arrayPath.size()); }
  bool InResult() const {
    return open.size() == arrayPath.size() + 2 && !open.back().isArray && At(arrayPath, arrayPath.size());
  }

  bool Value() {
    key.clear();
    return true;
  }
  bool null() { return Value(); }
  bool boolean(bool value) {
    if (!flagPath.empty() && open.size() == flagPath.size() && key == flagPath.back()) {
      const std::vector<std::string_view> parents(flagPath.begin(), flagPath.end() - 1);
      if (At(parents, 0)) {
        flag = value;
        haveFlag = true;
      }
    }
    return Value();
  }
  bool number_integer(Json::number_integer_t) { return Value(); }
  bool number_unsigned(Json::number_unsigned_t) { return Value(); }
  bool number_float(Json::number_float_t, const std::string&) { return Value(); }
  bool binary(Json::binary_t&) { return Value(); }
  bool string(std::string& value) {
    if (InResult()) {
      if (key == titleMember) result.title = std::move(value);
      else if (key == contentMember) result.content = std::move(value);
      else if (key == urlMember) result.url = std::move(value);
    }
    return Value();
  }
  bool key_(std::string& name) {
    key = std::move(name);
    return true;
  }
  bool Open(bool isArray) {
    if (InArray()) ++arrayLength;
    open.push_back(Frame{isArray, std::move(key)});
    key.clear();
    if (InResult()) result = ServiceResult();
    return true;
  }
  bool Close() {
    if (InResult()) page.results.push_back(std::move(result));
    open.pop_back();
    return Value();
  }
  bool start_object(std::size_t) { return Open(false); }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(true); }
  bool end_array() { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
};

// nlohmann's reader calls key(); the member is named apart from the `key` it fills.
struct SaxAdapter {
  ResultCollector& collector;
  bool null() { return collector.null(); }
  bool boolean(bool value) { return collector.boolean(value); }
  bool number_integer(Json::number_integer_t value) { return collector.number_integer(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return collector.number_unsigned(value); }
  bool number_float(Json::number_float_t value, const std::string& text) { return collector.number_float(value, text); }
  bool string(std::string& value) { return collector.string(value); }
  bool binary(Json::binary_t& value) { return collector.binary(value); }
  bool start_object(std::size_t size) { return collector.start_object(size); }
  bool key(std::string& name) { return collector.key_(name); }
  bool end_object() { return collector.end_object(); }
  bool start_array(std::size_t size) { return collector.start_array(size); }
  bool end_array() { return collector.end_array(); }
  bool parse_error(std::size_t at, const std::string& token, const nlohmann::detail::exception& error) {
    return collector.parse_error(at, token, error);
  }
};

// A broken answer gives nothing, as if none had come.
bool Collect(std::string_view json, ResultCollector& collector) {
  SaxAdapter adapter{collector};
  if (Json::sax_parse(json, &adapter)) return true;
  collector.page = ServicePage();
  return false;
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
  ResultCollector collector;
  collector.arrayPath = {"results"};
  collector.titleMember = "title";
  collector.contentMember = "content";
  collector.urlMember = "url";
  if (!Collect(json, collector)) return ServicePage();
  ServicePage page = std::move(collector.page);
  // SearXNG gives plain text; escaped, it passes the HTML cleaner unchanged.
  for (ServiceResult& result : page.results) {
    result.title = EscapeHtml(result.title);
    result.content = EscapeHtml(result.content);
  }
  page.hasNext = !page.results.empty();
  return page;
}

ServicePage ReadBravePage(std::string_view json) {
  ResultCollector collector;
  collector.arrayPath = {"web", "results"};
  collector.titleMember = "title";
  collector.contentMember = "description";
  collector.urlMember = "url";
  collector.flagPath = {"query", "more_results_available"};
  if (!Collect(json, collector)) return ServicePage();
  ServicePage page = std::move(collector.page);
  // The service says whether more follow; without that, a full page suggests so.
  page.hasNext = collector.haveFlag ? collector.flag : collector.arrayLength >= kBravePageSize;
  return page;
}

}  // namespace app
