// FUZZ_LIBS: kalimo_app kalimo_net
// Wikipedia's search answer reader on arbitrary bytes: no crash; it reads as many results as
// the whole document read by the JSON library has objects in query.search; each result with a
// title has its address under the article base, and one without has none; an "error" member
// is a refusal with nothing else; a next page only with a positive continue.sroffset.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/search_pages.h"

namespace {

using Json = nlohmann::json;

constexpr std::string_view kBase = "https://pt.wikipedia.org/wiki/";

// The member as the reader takes it: the last of a key given twice, as the library keeps it.
const Json* Member(const Json& value, const char* name) {
  if (!value.is_object() || !value.contains(name)) return nullptr;
  return &value[name];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const app::ServicePage page = app::ReadWikipediaPage(text, kBase);
  // A NUL byte is never valid JSON: nlohmann's reader takes it for the end of the text.
  const Json root = text.find('\0') == std::string_view::npos ? Json::parse(text, nullptr, false) : Json(nullptr);
  std::size_t objects = 0;
  bool refused = false;
  bool next = false;
  if (!root.is_discarded()) {
    refused = Member(root, "error") != nullptr;
    const Json* query = Member(root, "query");
    const Json* search = query != nullptr ? Member(*query, "search") : nullptr;
    if (!refused && search != nullptr && search->is_array()) {
      for (const Json& item : *search) objects += item.is_object() ? 1 : 0;
    }
    const Json* more = Member(root, "continue");
    const Json* offset = more != nullptr ? Member(*more, "sroffset") : nullptr;
    next = !refused && offset != nullptr && offset->is_number_integer() && offset->get<int64_t>() > 0;
  }
  if (page.refused != refused || page.results.size() != objects || page.hasNext != next) std::abort();
  for (const app::ServiceResult& result : page.results) {
    if (result.title.empty() != result.url.empty()) std::abort();
    if (!result.url.empty() && result.url.rfind(kBase, 0) != 0) std::abort();
    if (result.url.find_first_of(" \r\n\"<>") != std::string::npos) std::abort();
  }
  return 0;
}
