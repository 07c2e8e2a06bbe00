// Readers of the answers of the newer search services: DuckDuckGo's HTML page, SearXNG's and
// Brave's JSON. They only read; asking, paging and cleaning are search_services.cpp's.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app {

// One result as a page delivers it, UTF-8. Title and content are HTML fragments (plain
// text is given with its "&", "<" and ">" escaped), so that they are cleaned like the
// original service's; the url is the address itself.
struct ServiceResult {
  std::string title;
  std::string content;
  std::string url;
};

using FormFields = std::vector<std::pair<std::string, std::string>>;

struct ServicePage {
  std::vector<ServiceResult> results;
  bool challenge = false;  // the service answered with its bot check instead of results
  bool hasNext = false;    // the service offers a further page
  FormFields nextForm;     // DuckDuckGo: the fields of the page's own "next" form, in order
};

// DuckDuckGo's HTML endpoint: the "result" blocks (sponsored ones skipped), the bot check,
// and the form behind the forward button of the "nav-link" blocks.
ServicePage ReadDuckDuckGoPage(std::string_view html);
// A result link as DuckDuckGo writes it: "//duckduckgo.com/l/?uddg=<encoded>&..." gives the
// decoded address; a link without a scheme gets https; any other link stays as it is.
std::string DecodeDuckDuckGoUrl(std::string_view href);

// SearXNG's format=json answer: results[] with title, content and url (plain text).
ServicePage ReadSearxngPage(std::string_view json);
// Brave's web search answer: web.results[] with title, description and url (HTML fragments).
ServicePage ReadBravePage(std::string_view json);

// "&", "<" and ">" of plain text as the entities the HTML cleaner reads back.
std::string EscapeHtml(std::string_view text);
void AppendEscapedHtml(std::string& out, std::string_view text);

}  // namespace app
