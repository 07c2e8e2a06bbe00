// FUZZ_LIBS: kalimo_app kalimo_net
// SearXNG's and Brave's answer readers on arbitrary bytes: no crash, what they read matches the
// whole document read by the JSON library, and plain text escaped for the cleaner comes back
// unchanged from it.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/html_to_text.h"
#include "app/search_pages.h"
#include "net/http.h"

namespace {

using Json = nlohmann::json;

std::size_t ObjectsIn(const Json& root, std::initializer_list<const char*> path) {
  const Json* value = &root;
  for (const char* name : path) {
    if (!value->is_object() || !value->contains(name)) return 0;
    value = &(*value)[name];
  }
  if (!value->is_array()) return 0;
  std::size_t count = 0;
  for (const Json& item : *value) count += item.is_object() ? 1 : 0;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // A NUL byte is never valid JSON: nlohmann's reader takes it for the end of the text.
  const Json root = text.find('\0') == std::string_view::npos ? Json::parse(text, nullptr, false) : Json(nullptr);
  const std::size_t searxng = root.is_discarded() ? 0 : ObjectsIn(root, {"results"});
  const std::size_t brave = root.is_discarded() ? 0 : ObjectsIn(root, {"web", "results"});
  if (app::ReadSearxngPage(text).results.size() != searxng) std::abort();
  if (app::ReadBravePage(text).results.size() != brave) std::abort();

  // Plain ASCII text without control characters passes escape and cleaner unchanged.
  std::string plain;
  for (const char c : text) {
    if (c >= 0x20 && c < 0x7F) plain += c;
  }
  if (app::HtmlToText(app::EscapeHtml(plain)) != plain) std::abort();
  if (net::UrlDecode(net::UrlEncode(std::string(text))) != text) std::abort();
  return 0;
}
