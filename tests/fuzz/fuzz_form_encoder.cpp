// FUZZ_LIBS: kalimo_navelo
// The form encoder on arbitrary names and values: what it writes holds only the characters an
// application/x-www-form-urlencoded body may hold, and decodes back to the bytes it was given
// in the form's charset; a text the charset lacks characters of still encodes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "navelo/forms.h"
#include "net/http.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.empty()) return 0;
  // The first byte picks the charset; the rest is name, value, name, value... split at NUL.
  static const char* const kCharsets[] = {"utf-8", "windows-1252", "iso-8859-15", "shift_jis"};
  const std::string charset = kCharsets[static_cast<uint8_t>(input[0]) % 4];
  input.remove_prefix(1);
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= input.size() && parts.size() < 64) {
    const size_t end = std::min(input.find('\0', start), input.size());
    parts.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
  std::vector<std::pair<std::string, std::string>> entries;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    entries.emplace_back(navelo::EncodeForForm(parts[i], charset), navelo::EncodeForForm(parts[i + 1], charset));
  }
  const std::string body = navelo::UrlEncodedForm(entries);
  for (char c : body) {
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                         std::string_view("*-._~%+=&").find(c) != std::string_view::npos;
    if (!allowed) std::abort();
  }
  // Each pair decodes back to the bytes it was made of.
  size_t at = 0;
  for (const auto& [name, value] : entries) {
    const size_t end = std::min(body.find('&', at), body.size());
    const std::string_view pair = std::string_view(body).substr(at, end - at);
    const size_t equals = pair.find('=');
    if (equals == std::string_view::npos) std::abort();
    if (net::UrlDecode(pair.substr(0, equals)) != name || net::UrlDecode(pair.substr(equals + 1)) != value) std::abort();
    at = end + 1;
  }
  if (charset == "utf-8" && !entries.empty() && entries[0].first != parts[0]) std::abort();
  return 0;
}
