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
// member that is not a string reads as empty. The member functions are the ones nlohmann's
// event reader calls.
struct ResultCollector {
  struct Frame {
    bool isArray;
    std::string key;  // under which the parent holds it; empty in an array
  };
  std::vector<std::string_view> arrayPath;
  std::string_view titleMember, contentMember, urlMember;
  std::vector<std::string_view> flagPath;

  std::vector<Frame> open;
  std::string pendingKey;  // the key of the value that comes next
  ServiceResult result;
  ServicePage page;
  std::size_t arrayLength = 0;
  bool flag = false, haveFlag = false;

  // Whether the open containers are the root object and the members of the path, the one at
  // `arrayAt` an array and the others objects.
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
  // Whether the value starting now is a member on the path: the array (or the flag) itself
  // or an object on the way to it.
  bool StartsOnPath(const std::vector<std::string_view>& path) const {
    const std::size_t depth = open.size();
    if (depth == 0 || depth > path.size() || pendingKey != path[depth - 1] || open[0].isArray) return false;
    for (std::size_t i = 1; i < depth; ++i) {
      if (open[i].isArray || open[i].key != path[i - 1]) return false;
    }
    return true;
  }

  // Every value begins here. A key given twice keeps its last value, as when the whole
  // document is read: a value that replaces the array, or an object on the way to it, drops
  // what was read under the first.
  void Begin() {
    if (StartsOnPath(arrayPath)) {
      page.results.clear();
      arrayLength = 0;
    }
    if (!flagPath.empty() && StartsOnPath(flagPath)) haveFlag = false;
  }
  bool Scalar() {
    Begin();
    pendingKey.clear();
    return true;
  }

  bool null() { return Scalar(); }
  bool boolean(bool value) {
    if (!flagPath.empty() && StartsOnPath(flagPath) && open.size() == flagPath.size()) {
      flag = value;
      haveFlag = true;
      pendingKey.clear();
      return true;
    }
    return Scalar();
  }
  bool number_integer(Json::number_integer_t) { return Scalar(); }
  bool number_unsigned(Json::number_unsigned_t) { return Scalar(); }
  bool number_float(Json::number_float_t, const std::string&) { return Scalar(); }
  bool binary(Json::binary_t&) { return Scalar(); }
  bool string(std::string& value) {
    if (InResult()) {
      if (pendingKey == titleMember) result.title = std::move(value);
      else if (pendingKey == contentMember) result.content = std::move(value);
      else if (pendingKey == urlMember) result.url = std::move(value);
    }
    return Scalar();
  }
  bool key(std::string& name) {
    pendingKey = std::move(name);
    return true;
  }
  bool Open(bool isArray) {
    Begin();
    if (InArray()) ++arrayLength;
    open.push_back(Frame{isArray, std::move(pendingKey)});
    pendingKey.clear();
    if (InResult()) result = ServiceResult();
    return true;
  }
  bool Close() {
    if (InResult()) page.results.push_back(std::move(result));
    open.pop_back();
    pendingKey.clear();
    return true;
  }
  bool start_object(std::size_t) { return Open(false); }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(true); }
  bool end_array() { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
};

// A broken answer gives nothing, as if none had come.
bool Collect(std::string_view json, ResultCollector& collector) {
  if (Json::sax_parse(json, &collector)) return true;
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
