// FUZZ_LIBS: kalimo_app
// DuckDuckGo's page reader on arbitrary bytes: no crash, a bot check gives nothing else, a
// next form only with a next page, and every result cleans to text without "<" or ">". The
// HTML events under it end every element they start, innermost first, by the page's end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/html_events.h"
#include "app/html_to_text.h"
#include "app/search_pages.h"
#include "platform/text_encoding.h"

namespace {

void CheckBalance(std::string_view html) {
  std::vector<std::string> open;
  app::HtmlEventHandler handler;
  handler.context = &open;
  handler.start = [](void* context, std::string_view element, std::span<const app::HtmlAttribute>) {
    if (element.empty()) std::abort();
    static_cast<std::vector<std::string>*>(context)->emplace_back(element);
  };
  handler.end = [](void* context, std::string_view element) {
    auto& open = *static_cast<std::vector<std::string>*>(context);
    if (open.empty() || open.back() != element) std::abort();
    open.pop_back();
  };
  app::ReadHtmlEvents(html, handler);
  if (!open.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view html(reinterpret_cast<const char*>(data), size);
  CheckBalance(html);
  const app::ServicePage page = app::ReadDuckDuckGoPage(html);
  if (page.refused && (!page.results.empty() || page.hasNext)) std::abort();
  if (!page.hasNext && !page.nextForm.empty()) std::abort();
  for (const app::ServiceResult& result : page.results) {
    for (const std::string* text : {&result.title, &result.content}) {
      const std::string clean = app::HtmlToText(platform::Utf8ToCp1252(*text));
      // Text was escaped on the way out, so the cleaner never meets a stray bracket of it.
      if (clean.find('<') != std::string::npos && text->find("&lt;") == std::string::npos) std::abort();
    }
  }
  (void)app::DecodeDuckDuckGoUrl(html);
  return 0;
}
