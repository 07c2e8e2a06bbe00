// Addresses of links and pages: made absolute against the page's base, local paths as file: URLs.
#include <libxml/uri.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "navelo/decode.h"
#include "navelo/document.h"
#include "net/http.h"

namespace navelo {
namespace {

// The reserved characters an address keeps as they are; "%" too, for what is encoded already.
constexpr std::string_view kAddressKeeps = "!#$%&'()*+,/:;=?@[\\]";
// What a path keeps.
constexpr std::string_view kPathKeeps = "/!$&'()*+,;=:@";


}  // namespace

std::string AddressAsUrl(std::string_view address) {
  if (StartsWithNoCase(address, "http://") || StartsWithNoCase(address, "https://") || StartsWithNoCase(address, "file:")) {
    return std::string(address);
  }
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(std::filesystem::path(std::string(address)), error);
  if (error) path = std::string(address);
  return "file://" + net::PercentEncode(path.lexically_normal().string(), kPathKeeps);
}

std::string ResolveAddress(std::string_view href, std::string_view base) {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
  std::string cleaned(href);
  // Blanks around an href mean nothing; line breaks and tabs inside it are dropped, as browsers do.
  std::erase_if(cleaned, [](char c) { return c == '\n' || c == '\r' || c == '\t'; });
  while (!cleaned.empty() && static_cast<unsigned char>(cleaned.back()) <= ' ') cleaned.pop_back();
  size_t first = 0;
  while (first < cleaned.size() && static_cast<unsigned char>(cleaned[first]) <= ' ') ++first;
  cleaned = net::PercentEncode(std::string_view(cleaned).substr(first), kAddressKeeps);
  const std::string baseUrl = AddressAsUrl(base);
  xmlChar* built = xmlBuildURI(reinterpret_cast<const xmlChar*>(cleaned.c_str()),
                               reinterpret_cast<const xmlChar*>(baseUrl.c_str()));
  if (!built) return {};
  std::string out(reinterpret_cast<const char*>(built));
  xmlFree(built);
  // A link to the start of a directory of the site ("http://host") is the host's root page.
  const size_t scheme = out.find("://");
  if (scheme != std::string::npos && out.find('/', scheme + 3) == std::string::npos &&
      out.find_first_of("?#", scheme + 3) == std::string::npos) {
    out += '/';
  }
  return out;
}

}  // namespace navelo
