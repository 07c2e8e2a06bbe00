// FUZZ_LIBS: kalimo_app
// The HTML text cleaner on arbitrary bytes: no crash, no read past the input, and "<" or
// ">" only where the entities put them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/html_to_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string output = app::HtmlToText(input);
  // Each input byte gives at most 11 output bytes (a stray ">" repeating an HR tag).
  if (output.size() > input.size() * 11) std::abort();
  if (input.find('&') == std::string_view::npos && output.find_first_of("<>") != std::string::npos) std::abort();
  return 0;
}
