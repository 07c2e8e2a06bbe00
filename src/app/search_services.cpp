#include "app/search_services.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <unordered_set>

#include "app/html_to_text.h"
#include "app/messages.h"
#include "app/search_pages.h"
#include "net/http.h"
#include "platform/text_encoding.h"
#include "settings/ini.h"
#include "settings/numbers.h"
#include "speech/speak.h"

namespace app {
namespace {

constexpr std::string_view kDuckDuckGoAddress = "https://html.duckduckgo.com/html/";
constexpr std::string_view kBraveAddress = "https://api.search.brave.com/res/v1/web/search";
constexpr int kDefaultTimeoutSeconds = 30;
constexpr int kShortestTimeoutSeconds = 5;
// However the pages turn out (repeats, tiny pages), one search asks at most this often.
constexpr int kMostRequests = 10;

std::string UpperAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string TrimBlanks(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The message keys' ending for each newer service.
std::string_view KeySuffix(SearchService service) {
  switch (service) {
    case SearchService::kDuckDuckGo:
      return "DG";
    case SearchService::kSearxng:
      return "SX";
    case SearchService::kBrave:
      return "BR";
    case SearchService::kGoogle:
      break;
  }
  return "";
}

std::string FormBody(const FormFields& fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body += '&';
    body += net::UrlEncode(name) + '=' + net::UrlEncode(value);
  }
  return body;
}

std::string WithQuery(const std::string& address, const std::string& query) {
  return address + (address.find('?') == std::string::npos ? '?' : '&') + query;
}

// The request for page `page` (0 first); DuckDuckGo's later pages send the previous page's
// own "next" form.
net::HttpRequest PageRequest(const ServiceSettings& settings, const std::string& q, int page,
                             const FormFields& nextForm) {
  net::HttpRequest request;
  request.proxy = settings.proxy;
  request.timeout_seconds = settings.timeoutSeconds;
  request.headers.emplace_back("Accept-Language", "pt-BR,pt;q=0.9");
  switch (settings.service) {
    case SearchService::kDuckDuckGo:
      request.url = settings.endpoint;
      request.method = "POST";
      request.body = page == 0 ? "q=" + q + "&kl=br-pt" : FormBody(nextForm);
      request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
      break;
    case SearchService::kSearxng:
      request.url = WithQuery(settings.endpoint, "q=" + q + "&format=json&pageno=" + std::to_string(page + 1) +
                                                     "&language=pt-BR&safesearch=0");
      request.headers.emplace_back("Accept", "application/json");
      break;
    case SearchService::kBrave:
      request.url = WithQuery(settings.endpoint, "q=" + q + "&count=20&offset=" + std::to_string(page) +
                                                     "&country=BR&search_lang=pt-br");
      request.headers.emplace_back("Accept", "application/json");
      request.headers.emplace_back("X-Subscription-Token", settings.key);
      break;
    case SearchService::kGoogle:
      break;
  }
  return request;
}

bool IsRefusalStatus(SearchService service, long status) {
  switch (service) {
    case SearchService::kDuckDuckGo:
      return status == 202 || status == 403 || status == 429;
    case SearchService::kSearxng:
      return status == 403 || status == 429;
    case SearchService::kBrave:
      return status == 401 || status == 403 || status == 429;
    case SearchService::kGoogle:
      break;
  }
  return false;
}

ServicePage ReadPage(SearchService service, const std::string& body) {
  switch (service) {
    case SearchService::kDuckDuckGo:
      return ReadDuckDuckGoPage(body);
    case SearchService::kSearxng:
      return ReadSearxngPage(body);
    case SearchService::kBrave:
      return ReadBravePage(body);
    case SearchService::kGoogle:
      break;
  }
  return {};
}

std::string CleanText(const std::string& utf8) { return HtmlToText(platform::Utf8ToCp1252(utf8)); }

}  // namespace

SearchService ReadSearchService() {
  const std::string name = UpperAscii(TrimBlanks(settings::ReadIniValue("TAVIREL", "SERVICO")));
  if (name == "DUCKDUCKGO") return SearchService::kDuckDuckGo;
  if (name == "SEARXNG") return SearchService::kSearxng;
  if (name == "BRAVE") return SearchService::kBrave;
  return SearchService::kGoogle;
}

std::string_view ServiceName(SearchService service) {
  switch (service) {
    case SearchService::kDuckDuckGo:
      return "DuckDuckGo";
    case SearchService::kSearxng:
      return "SearXNG";
    case SearchService::kBrave:
      return "Brave";
    case SearchService::kGoogle:
      break;
  }
  return "Google";
}

std::string ServiceMessageKey(std::string_view key) {
  const std::string_view suffix = KeySuffix(ReadSearchService());
  if (suffix.empty()) return std::string(key);
  if (key == "QBINIC" || key == "QBOQUE") return std::string(key) + std::string(suffix);
  if (key == "QBRECUSA") return "QBRECU" + std::string(suffix);
  return std::string(key);
}

ServiceSettings ReadServiceSettings(SearchService service) {
  ServiceSettings settings;
  settings.service = service;
  settings.endpoint = TrimBlanks(settings::ReadIniValue("TAVIREL", "ENDERECO"));
  if (settings.endpoint.empty() && service == SearchService::kDuckDuckGo) settings.endpoint = kDuckDuckGoAddress;
  if (settings.endpoint.empty() && service == SearchService::kBrave) settings.endpoint = kBraveAddress;
  if (service == SearchService::kBrave) {
    settings.key = TrimBlanks(settings::ReadIniValue("TAVIREL", "CHAVE"));
    if (settings.key.empty()) {
      const char* environment = std::getenv("BRAVE_API_KEY");
      if (environment != nullptr) settings.key = TrimBlanks(environment);
    }
  }
  settings.proxy = TrimBlanks(settings::ReadIniValue("TAVIREL", "PROXY"));
  // TIMEOUT_REDE is in microseconds, as the line client reads it; whole seconds here, never
  // so short that a slow but working service could not answer.
  settings.timeoutSeconds = kDefaultTimeoutSeconds;
  const settings::IniInteger limit = settings::IniIntegerValue(settings::ReadIniValue("KALIMO", "TIMEOUT_REDE"));
  if (limit.valid && limit.value > 0) {
    settings.timeoutSeconds = std::max(kShortestTimeoutSeconds, (limit.value + 999999) / 1000000);
  }
  return settings;
}

void FetchServiceResults(const ServiceSettings& settings, const std::string& query, int level, ResultList& results) {
  if (level < 1) return;
  if (settings.endpoint.empty()) {
    SayMessage("QBSEMEND", 1);
    return;
  }
  if (settings.service == SearchService::kBrave && settings.key.empty()) {
    SayMessage("QBSEMCHV", 1);
    return;
  }
  const std::size_t wanted = static_cast<std::size_t>(kResultsPerPage) * static_cast<std::size_t>(level);
  const std::string q = net::UrlEncode(platform::Cp1252ToUtf8(query));
  std::unordered_set<std::string> seen;
  std::size_t added = 0;
  FormFields nextForm;
  for (int page = 0; page < kMostRequests && added < wanted; ++page) {
    const net::HttpResponse response = net::HttpFetch(PageRequest(settings, q, page, nextForm));
    const bool answered = response.error == net::HttpError::kNone;
    ServicePage read;
    if (answered && response.status == 200) read = ReadPage(settings.service, response.body);
    const bool refused = (answered && IsRefusalStatus(settings.service, response.status)) || read.challenge;
    if (refused) SayMessage(ServiceMessageKey("QBRECUSA"), 1);

    std::size_t fresh = 0;
    for (const ServiceResult& result : read.results) {
      if (added == wanted) break;
      // A result without an address cannot be opened, and one already listed is not repeated.
      if (result.url.empty() || !seen.insert(result.url).second) continue;
      results.push_back(CleanText(result.title));
      results.push_back(CleanText(result.content));
      results.push_back(result.url);
      ++added;
      ++fresh;
    }
    speech::PlayBeep();
    if (refused || fresh == 0 || !read.hasNext) break;
    nextForm = std::move(read.nextForm);
  }
}

}  // namespace app
