// Readers of the answers of the newer search services: DuckDuckGo's HTML page, SearXNG's,
// Brave's and Wikipedia's JSON. They only read; asking, paging and cleaning are search_services.cpp's.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/search.h"

namespace app {

// One result as a page delivers it, UTF-8. Title and content are HTML fragments (plain
// text is given with its "&", "<" and ">" escaped), so that they are cleaned like the
// original service's; the url is the address itself.
struct ServiceResult {
  std::string title;
  std::string content;
  std::string url;
};

struct ServicePage {
  std::vector<ServiceResult> results;
  // The service answered with a refusal instead of results: DuckDuckGo's bot check, an
  // error object of the Wikipedia API.
  bool refused = false;
  bool hasNext = false;  // the service offers a further page
  // DuckDuckGo: the fields of the page's own "next" form, in order; Wikipedia: "sroffset"
  // with the offset of the next page.
  FormFields nextForm;
  // SearXNG: the engines that failed behind it, each with its reason (UTF-8).
  std::vector<std::pair<std::string, std::string>> unresponsive;
};

// DuckDuckGo's HTML endpoint: the "result" blocks (sponsored ones skipped), the bot check,
// and the form behind the forward button of the "nav-link" blocks. The service's own end of
// the results (a block titled "EOF" that links to another engine's search, a
// "result--no-result" block) is no result, and no page follows it.
ServicePage ReadDuckDuckGoPage(std::string_view html);
// A result link as DuckDuckGo writes it: "//duckduckgo.com/l/?uddg=<encoded>&..." gives the
// decoded address; a link without a scheme gets https; any other link stays as it is.
std::string DecodeDuckDuckGoUrl(std::string_view href);

// SearXNG's format=json answer: results[] with title, content and url (plain text), and
// unresponsive_engines[] of [engine, reason] pairs naming the engines that failed.
ServicePage ReadSearxngPage(std::string_view json);
// Brave's web search answer: web.results[] with title, description and url (HTML fragments,
// whose numeric character references are resolved here: the cleaner knows only names).
ServicePage ReadBravePage(std::string_view json);
// The MediaWiki search API (action=query&list=search): query.search[] with title (plain
// text) and snippet (HTML with highlight markup); each result's address is articleBase and
// the title with blanks as underscores; continue.sroffset is the next page. An "error"
// object is a refusal.
ServicePage ReadWikipediaPage(std::string_view json, std::string_view articleBase);

// "&", "<" and ">" of plain text as the entities the HTML cleaner reads back.
std::string EscapeHtml(std::string_view text);
void AppendEscapedHtml(std::string& out, std::string_view text);

}  // namespace app
