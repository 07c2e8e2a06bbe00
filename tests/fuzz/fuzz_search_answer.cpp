// FUZZ_LIBS: kalimo_app
// The search answer on arbitrary bytes: the wrapper is cut off, the JSON read and the
// results extracted without a crash, and the streaming page reader gives exactly what the
// same page read as a whole document gives.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/html_to_text.h"
#include "app/search.h"
#include "app/search_line_client.h"

namespace {

using Json = nlohmann::json;

std::string MemberText(const Json& item, const char* name) {
  if (!item.is_object()) return {};
  const auto member = item.find(name);
  if (member == item.end()) return {};
  if (member->is_string()) return member->get<std::string>();
  if (member->is_number() || member->is_boolean()) return member->dump();
  return {};
}

// The page read as a whole document.
int ReferenceResults(std::string_view text, app::ResultList& results) {
  if (text.empty()) return 0;
  const Json root = Json::parse(text, nullptr, false);
  if (root.is_discarded() || !root.is_object()) return 0;
  const auto data = root.find("responseData");
  if (data == root.end() || !data->is_object()) return 0;
  const auto list = data->find("results");
  if (list == data->end() || !list->is_array()) return 0;
  for (const Json& item : *list) {
    results.push_back({app::HtmlToText(MemberText(item, "title"), true),
                       app::HtmlToText(MemberText(item, "content"), true), MemberText(item, "url")});
  }
  return static_cast<int>(list->size());
}

void Check(std::string_view text) {
  app::ResultList results, reference;
  const int count = app::AppendPageResults(text, results);
  const int referenceCount = ReferenceResults(text, reference);
  if (count != referenceCount || results != reference) std::abort();
  if (count < 0 || results.size() != static_cast<std::size_t>(count)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const std::string text = app::UnwrapAnswer(body);
  if (size > 0 && text.size() >= size) std::abort();  // at least the "(" is gone
  if (!app::IsRefusal(text)) Check(text);
  Check(body);  // the body as it came, wrapper and all
  return 0;
}
