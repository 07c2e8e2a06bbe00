/*
 * Turns a query and a page cursor into an HTTP request for one of four search services, and turns
 * the answer into a PageOutcome. What differs between services sits in a table of function
 * pointers: how the request is built, how the body is read and which statuses refuse.
 * FetchServicePage fills in the shared parts of the request, lets the adapter add its own, and
 * hands the response to JudgeServiceAnswer. What one page yields as its next fields must come back
 * in the cursor for the following page, so DuckDuckGo and Wikipedia pages can only be asked in
 * order. A second table picks the message keys that name a service.
 */
#include "app/search_services.h"

#include <algorithm>
#include <string>

#include "app/html_to_text.h"
#include "app/search_pages.h"
#include "console/text.h"
#include "net/http.h"
#include "platform/text_encoding.h"
#include "settings/ini.h"

namespace app {
namespace {

// Must match, blank included, what SearchOnce puts before the query when the Brazil question is
// answered with S; otherwise FetchServicePage would not recognise it and Wikipedia would be asked
// for it literally.
constexpr std::string_view kBrazilPrefix = "site:br ";

// Names and values arrive raw and are encoded here, in the order of the form. Fields q=casa and
// s=10 give "q=casa&s=10"; no fields give an empty body.
std::string FormBody(const FormFields& fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body += '&';
    body += net::UrlEncode(name) + '=' + net::UrlEncode(value);
  }
  return body;
}

// An endpoint that already carries parameters is extended with "&", since a second "?" would not
// start a new query. The query must already be encoded.
std::string WithQuery(const std::string& address, const std::string& query) {
  return address + (address.find('?') == std::string::npos ? '?' : '&') + query;
}

// The value of a field of the previous page's "next" fields, or "".
std::string FieldValue(const FormFields& fields, std::string_view name) {
  for (const auto& [field, value] : fields) {
    if (field == name) return value;
  }
  return {};
}

// DuckDuckGo's later pages send the previous page's own "next" form.
void DuckDuckGoRequest(const ServiceSettings& settings, const std::string& q, const PageCursor& cursor,
                       net::HttpRequest& request) {
  request.url = settings.endpoint;
  request.method = "POST";
  // q is encoded by the caller and goes in as it is, while the fields of cursor.next are raw and
  // pass through FormBody. Encoding q again would turn its "%" signs into "%25".
  request.body = cursor.page == 0 ? "q=" + q + "&kl=br-pt" : FormBody(cursor.next);
  request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
}

void SearxngRequest(const ServiceSettings& settings, const std::string& q, const PageCursor& cursor,
                    net::HttpRequest& request) {
  // The cursor counts pages from 0 and pageno from 1, so cursor page 0 asks for pageno=1.
  request.url = WithQuery(settings.endpoint, "q=" + q + "&format=json&pageno=" + std::to_string(cursor.page + 1) +
                                                 "&language=pt-BR&safesearch=0");
  request.headers.emplace_back("Accept", "application/json");
}

void BraveRequest(const ServiceSettings& settings, const std::string& q, const PageCursor& cursor,
                  net::HttpRequest& request) {
  // The offset is the page number itself, not a count of results: the third page sends offset=2,
  // not 40.
  request.url = WithQuery(settings.endpoint, "q=" + q + "&count=20&offset=" + std::to_string(cursor.page) +
                                                 "&country=BR&search_lang=pt-br");
  request.headers.emplace_back("Accept", "application/json");
  request.headers.emplace_back("X-Subscription-Token", settings.key);
}

// Wikipedia's later pages send its continuation offset.
void WikipediaRequest(const ServiceSettings& settings, const std::string& q, const PageCursor& cursor,
                      net::HttpRequest& request) {
  // Here the position is a result offset taken from the previous answer, so cursor.page only tells
  // the first page from later ones.
  const std::string offset = cursor.page == 0 ? "0" : FieldValue(cursor.next, "sroffset");
  request.url = WithQuery(settings.endpoint, "action=query&list=search&srsearch=" + q +
                                                 "&srlimit=" + std::to_string(cursor.wanted) + "&sroffset=" + offset +
                                                 "&format=json&utf8=1");
  request.headers.emplace_back("Accept", "application/json");
}

// The address of an article from the API's own: ".../w/api.php" gives ".../wiki/".
std::string WikipediaArticleBase(const std::string& endpoint) {
  constexpr std::string_view kApiPath = "/w/api.php";
  // Without a "?" find gives npos, and substr then keeps the whole endpoint.
  const std::size_t query = endpoint.find('?');
  const std::string address = endpoint.substr(0, query);
  if (address.size() > kApiPath.size() && address.ends_with(kApiPath)) {
    return address.substr(0, address.size() - kApiPath.size()) + "/wiki/";
  }
  // An endpoint of another shape does not reveal where its articles are, so the links lead to the
  // Portuguese Wikipedia.
  return "https://pt.wikipedia.org/wiki/";
}

ServicePage ReadDuckDuckGo(const ServiceSettings&, std::string_view body) { return ReadDuckDuckGoPage(body); }
ServicePage ReadSearxng(const ServiceSettings&, std::string_view body) { return ReadSearxngPage(body); }
ServicePage ReadBrave(const ServiceSettings&, std::string_view body) { return ReadBravePage(body); }
// The only reader that needs the settings: the answer's titles become addresses on the same host
// as the configured API.
ServicePage ReadWikipedia(const ServiceSettings& settings, std::string_view body) {
  return ReadWikipediaPage(body, WikipediaArticleBase(settings.endpoint));
}

// 202 is a success code in HTTP, yet a refusal from this service; for the other adapters it ends
// as kBadStatus.
bool DuckDuckGoRefuses(long status) { return status == 202 || status == 403 || status == 429; }
bool ApiRefuses(long status) { return status == 403 || status == 429; }
bool BraveRefuses(long status) { return status == 401 || status == 403 || status == 429; }

// Searched by service, so the order of rows is free. kGoogle has no row, and AdapterOf gives null
// for it.
constexpr ServiceAdapter kAdapters[] = {
    {SearchService::kDuckDuckGo, DuckDuckGoRequest, ReadDuckDuckGo, DuckDuckGoRefuses},
    {SearchService::kSearxng, SearxngRequest, ReadSearxng, ApiRefuses},
    {SearchService::kBrave, BraveRequest, ReadBrave, BraveRefuses},
    {SearchService::kWikipedia, WikipediaRequest, ReadWikipedia, ApiRefuses},
};

// The messages that name each service: its greeting, its query question and its refusal.
struct ServiceMessages {
  SearchService service;
  MessageKey greeting, question, refusal;
};
constexpr ServiceMessages kServiceMessages[] = {
    {SearchService::kGoogle, MessageKey::QBINIC, MessageKey::QBOQUE, MessageKey::QBRECUSA},
    {SearchService::kDuckDuckGo, MessageKey::QBINICDG, MessageKey::QBOQUEDG, MessageKey::QBRECUDG},
    {SearchService::kSearxng, MessageKey::QBINICSX, MessageKey::QBOQUESX, MessageKey::QBRECUSX},
    {SearchService::kBrave, MessageKey::QBINICBR, MessageKey::QBOQUEBR, MessageKey::QBRECUBR},
    {SearchService::kWikipedia, MessageKey::QBINICWP, MessageKey::QBOQUEWP, MessageKey::QBRECUWP},
};

// JudgeServiceAnswer sorts out kNone and kCancelled beforehand, so the default stands for the
// remaining connection errors.
ConnectFailure FailureOf(net::HttpError error) {
  switch (error) {
    case net::HttpError::kNoNetwork:
      return ConnectFailure::kNoNetwork;
    case net::HttpError::kTls:
      return ConnectFailure::kCertificate;
    case net::HttpError::kNotHttps:
      return ConnectFailure::kNotHttps;
    case net::HttpError::kBadUrl:
      return ConnectFailure::kBadAddress;
    default:
      return ConnectFailure::kNoAnswer;
  }
}

// Results come UTF-8 and stay so; only their markup goes.
std::string CleanText(const std::string& utf8) { return HtmlToText(utf8, true); }

}  // namespace


// QBINIC with kBrave gives QBINICBR. A key outside the three, or a service without a row, falls
// through and comes back unchanged.
MessageKey ServiceMessageKey(MessageKey key, SearchService service) {
  for (const ServiceMessages& messages : kServiceMessages) {
    if (messages.service != service) continue;
    if (key == MessageKey::QBINIC) return messages.greeting;
    if (key == MessageKey::QBOQUE) return messages.question;
    if (key == MessageKey::QBRECUSA) return messages.refusal;
  }
  return key;
}

// Asks for the service at each call, which lets OpenSettings greet with the new one right after a
// change.
MessageKey ServiceMessageKey(MessageKey key) { return ServiceMessageKey(key, ReadSearchService()); }

ServiceSettings ReadServiceSettings(SearchService service) {
  ServiceSettings settings;
  settings.service = service;
  settings.endpoint = settings::ReadServiceAddress(service);
  settings.key = settings::ReadServiceKey(service);
  settings.proxy = console::TrimBlanks(settings::ReadIniValue("TAVIREL", "PROXY"));
  settings.timeoutSeconds = settings::ReadServiceTimeoutSeconds();
  return settings;
}

// The pointer leads into a constant table: it stays valid for the whole run and is not the
// caller's to free.
const ServiceAdapter* AdapterOf(SearchService service) {
  for (const ServiceAdapter& adapter : kAdapters) {
    if (adapter.service == service) return &adapter;
  }
  return nullptr;
}

// The order of the tests matters. Connection errors come before the status, the null adapter
// before any use of it, and refusals before the test for 200, or DuckDuckGo's 202 would count as a
// bad status. A page that is read sets no verdict, so PageOutcome's default stands.
PageOutcome JudgeServiceAnswer(const ServiceSettings& settings, const net::HttpResponse& response) {
  PageOutcome outcome;
  const ServiceAdapter* adapter = AdapterOf(settings.service);
  if (response.error == net::HttpError::kCancelled) {
    outcome.verdict = PageVerdict::kCancelled;
  } else if (response.error != net::HttpError::kNone) {
    outcome.verdict = PageVerdict::kUnreachable;
    outcome.failure = FailureOf(response.error);
    outcome.cause = "connection failed: " + response.error_text;
  } else if (adapter == nullptr || adapter->refuses(response.status)) {
    outcome.verdict = PageVerdict::kRefused;
    outcome.status = response.status;
    outcome.cause = "refused with status " + std::to_string(response.status);
  } else if (response.status != 200) {
    outcome.verdict = PageVerdict::kBadStatus;
    outcome.status = response.status;
    outcome.cause = "answered with status " + std::to_string(response.status);
  } else {
    ServicePage page = adapter->read(settings, response.body);
    // A refusal can also arrive with status 200 and show only in the body; whatever results were
    // read with it are dropped.
    if (page.refused) {
      outcome.verdict = PageVerdict::kRefused;
      outcome.cause = "refused (a bot check or an error answer)";
      return outcome;
    }
    outcome.results.reserve(page.results.size());
    for (const ServiceResult& result : page.results) {
      // Title and content are HTML fragments, but the url is a plain address that cleaning could
      // damage.
      outcome.results.push_back(SearchResult{CleanText(result.title), CleanText(result.content), result.url});
    }
    outcome.hasNext = page.hasNext;
    outcome.next = std::move(page.nextForm);
    outcome.unresponsive = std::move(page.unresponsive);
  }
  return outcome;
}

PageOutcome FetchServicePage(const ServiceSettings& settings, const std::string& query, const PageCursor& cursor,
                             const net::HttpWait& wait) {
  const ServiceAdapter* adapter = AdapterOf(settings.service);
  if (adapter == nullptr) return {};
  // Wikipedia has no sites to keep to: the Brazil question adds nothing there.
  const std::string asked = settings.service == SearchService::kWikipedia && query.starts_with(kBrazilPrefix)
                                ? query.substr(kBrazilPrefix.size())
                                : query;
  net::HttpRequest request;
  request.proxy = settings.proxy;
  request.timeout_seconds = settings.timeoutSeconds;
  request.headers.emplace_back("Accept-Language", "pt-BR,pt;q=0.9");
  // Converted first, encoded after: "é" is the single byte E9 in Windows-1252 and must go out as
  // %C3%A9. The adapters append their headers, so Accept-Language set above remains.
  adapter->request(settings, net::UrlEncode(platform::Cp1252ToUtf8(asked)), cursor, request);
  return JudgeServiceAnswer(settings, net::HttpFetch(request, wait));
}

}  // namespace app
