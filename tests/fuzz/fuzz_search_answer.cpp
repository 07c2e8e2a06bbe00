// FUZZ_LIBS: kalimo_app
// The search answer on arbitrary bytes: the wrapper is cut off, the JSON read and the
// results extracted without a crash, three strings for each result counted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/search.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const std::string text = app::UnwrapAnswer(body);
  if (size > 0 && text.size() >= size) std::abort();  // at least the "(" is gone
  if (app::IsRefusal(text)) return 0;
  app::ResultList results;
  const int count = app::AppendPageResults(text, results);
  if (count < 0 || results.size() != static_cast<std::size_t>(count) * 3) std::abort();
  // The page parser must also survive the body as it came, wrapper and all.
  results.clear();
  app::AppendPageResults(body, results);
  return 0;
}
