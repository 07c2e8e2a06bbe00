#include "app/search_services.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

#include "app/html_to_text.h"
#include "app/messages.h"
#include "app/search_pages.h"
#include "console/keyboard.h"
#include "console/text.h"
#include "net/http.h"
#include "platform/log.h"
#include "platform/spoken_text.h"
#include "platform/text_encoding.h"
#include "settings/ini.h"
#include "settings/numbers.h"
#include "speech/speak.h"

namespace app {
namespace {

constexpr int kDefaultTimeoutSeconds = 30;
constexpr int kShortestTimeoutSeconds = 5;
// However the pages turn out (repeats, tiny pages), one search asks at most this often.
constexpr int kMostRequests = 10;
constexpr std::string_view kBrazilPrefix = "site:br ";

// What the program knows of each service: its name in SERVICO, how it is written and said
// (the spoken form is how the voice should pronounce it), whether Portuguese makes it
// feminine ("a Wikipédia"), the ending of its message keys and its own address.
struct ServiceInfo {
  SearchService service;
  std::string_view setting;
  std::string_view name;
  std::string_view spoken;
  bool feminine;
  std::string_view keySuffix;
  std::string_view address;
};

constexpr ServiceInfo kServices[] = {
    {SearchService::kGoogle, "GOOGLE", "Google", "Google", false, "", ""},
    {SearchService::kDuckDuckGo, "DUCKDUCKGO", "DuckDuckGo", "D\xE1ki D\xE1ki Gou", false, "DG",
     "https://html.duckduckgo.com/html/"},
    {SearchService::kSearxng, "SEARXNG", "SearXNG", "S\xE2rquis", false, "SX", ""},
    {SearchService::kBrave, "BRAVE", "Brave", "Br\xEAive", false, "BR", "https://api.search.brave.com/res/v1/web/search"},
    {SearchService::kWikipedia, "WIKIPEDIA", "Wikip\xE9" "dia", "Uiquip\xE9" "dia", true, "WP",
     "https://pt.wikipedia.org/w/api.php"},
};

const ServiceInfo& Info(SearchService service) {
  for (const ServiceInfo& info : kServices) {
    if (info.service == service) return info;
  }
  return kServices[0];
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

// The value of a field of the previous page's "next" fields, or "".
std::string FieldValue(const FormFields& fields, std::string_view name) {
  for (const auto& [field, value] : fields) {
    if (field == name) return value;
  }
  return {};
}

// The request for page `page` (0 first); DuckDuckGo's later pages send the previous page's
// own "next" form, Wikipedia's its continuation offset. `q` is the encoded query, `wanted`
// the number of results still missing.
net::HttpRequest PageRequest(const ServiceSettings& settings, const std::string& q, int page,
                             const FormFields& nextForm, std::size_t wanted) {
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
    case SearchService::kWikipedia: {
      const std::string offset = page == 0 ? "0" : FieldValue(nextForm, "sroffset");
      request.url = WithQuery(settings.endpoint, "action=query&list=search&srsearch=" + q +
                                                     "&srlimit=" + std::to_string(wanted) + "&sroffset=" + offset +
                                                     "&format=json&utf8=1");
      request.headers.emplace_back("Accept", "application/json");
      break;
    }
    case SearchService::kGoogle:
      break;
  }
  return request;
}

// Statuses with which a service says no to this client (its bot check, a bad key, too many
// requests); any other status but 200 is the service failing.
bool IsRefusalStatus(SearchService service, long status) {
  switch (service) {
    case SearchService::kDuckDuckGo:
      return status == 202 || status == 403 || status == 429;
    case SearchService::kSearxng:
    case SearchService::kWikipedia:
      return status == 403 || status == 429;
    case SearchService::kBrave:
      return status == 401 || status == 403 || status == 429;
    case SearchService::kGoogle:
      break;
  }
  return false;
}

// The address of an article from the API's own: ".../w/api.php" gives ".../wiki/".
std::string WikipediaArticleBase(const std::string& endpoint) {
  constexpr std::string_view kApiPath = "/w/api.php";
  const std::size_t query = endpoint.find('?');
  const std::string address = endpoint.substr(0, query);
  if (address.size() > kApiPath.size() && address.ends_with(kApiPath)) {
    return address.substr(0, address.size() - kApiPath.size()) + "/wiki/";
  }
  return "https://pt.wikipedia.org/wiki/";
}

ServicePage ReadPage(const ServiceSettings& settings, const std::string& body) {
  switch (settings.service) {
    case SearchService::kDuckDuckGo:
      return ReadDuckDuckGoPage(body);
    case SearchService::kSearxng:
      return ReadSearxngPage(body);
    case SearchService::kBrave:
      return ReadBravePage(body);
    case SearchService::kWikipedia:
      return ReadWikipediaPage(body, WikipediaArticleBase(settings.endpoint));
    case SearchService::kGoogle:
      break;
  }
  return {};
}

std::string CleanText(const std::string& utf8) { return HtmlToText(platform::Utf8ToSpokenCp1252(utf8)); }

ConnectFailure FailureOf(net::HttpError error) {
  switch (error) {
    case net::HttpError::kNoNetwork:
      return ConnectFailure::kNoNetwork;
    case net::HttpError::kTls:
      return ConnectFailure::kCertificate;
    case net::HttpError::kBadUrl:
      return ConnectFailure::kBadAddress;
    default:
      return ConnectFailure::kNoAnswer;
  }
}

std::string_view FailureReason(ConnectFailure failure) {
  switch (failure) {
    case ConnectFailure::kNoNetwork:
      return "sem conex\xE3o com a internet.";
    case ConnectFailure::kNoAnswer:
      return "o servidor n\xE3o respondeu.";
    case ConnectFailure::kCertificate:
      return "o certificado do servidor n\xE3o \xE9 v\xE1lido.";
    case ConnectFailure::kBadAddress:
      return "o endere\xE7o nas configura\xE7\xF5" "es n\xE3o \xE9 um endere\xE7o da internet.";
  }
  return "";
}

// A sentence that names the service: written with its name, said with its spoken form.
void SayNaming(SearchService service, std::string_view before, std::string_view after) {
  const ServiceInfo& info = Info(service);
  SaySentence(std::string(before) + std::string(info.name) + std::string(after),
              std::string(before) + std::string(info.spoken) + std::string(after), 1);
}

// How SearXNG names an engine's trouble, in Portuguese where a user would not understand it.
std::string EngineReason(std::string_view reason) {
  static constexpr std::pair<std::string_view, std::string_view> kReasons[] = {
      {"timeout", "tempo esgotado"},
      {"Suspended: access denied", "suspenso, acesso negado"},
      {"Suspended: too many requests", "suspenso, pedidos demais"},
      {"Suspended: CAPTCHA", "suspenso, CAPTCHA"},
      {"Suspended: server API error", "suspenso, erro do servidor"},
      {"HTTP error", "erro de HTTP"},
      {"HTTP protocol error", "erro de HTTP"},
      {"network error", "erro de rede"},
      {"SSL error", "erro de conex\xE3o segura"},
      {"unexpected crash", "falha inesperada"},
      {"parsing error", "resposta ileg\xEDvel"},
      {"too many requests", "pedidos demais"},
      {"access denied", "acesso negado"},
  };
  for (const auto& [english, portuguese] : kReasons) {
    if (reason == english) return std::string(portuguese);
  }
  return platform::Utf8ToCp1252(std::string(reason));
}

// SearXNG answered, but every engine behind it failed: that is the service failing.
void SaySearxngEnginesFailed(const ServicePage& page) {
  std::string list;
  for (const auto& [engine, reason] : page.unresponsive) {
    if (!list.empty()) list += "; ";
    list += platform::Utf8ToCp1252(engine) + ", " + EngineReason(reason);
  }
  SayNaming(SearchService::kSearxng, "O ", " n\xE3o conseguiu buscar: " + list + ".");
  platform::LogLine("SearXNG: no results, unresponsive engines: " + list);
}

}  // namespace

std::vector<SearchService> ReadSearchServices() {
  std::vector<SearchService> services;
  for (const std::string& item : settings::IniListItems(settings::ReadIniValue("TAVIREL", "SERVICO"))) {
    const std::string name = console::UpperAscii(item);
    for (const ServiceInfo& info : kServices) {
      if (info.setting == name && std::find(services.begin(), services.end(), info.service) == services.end()) {
        services.push_back(info.service);
      }
    }
  }
  if (services.empty()) services.push_back(SearchService::kGoogle);
  return services;
}

SearchService ReadSearchService() { return ReadSearchServices().front(); }

std::string_view ServiceName(SearchService service) { return Info(service).name; }

std::string ServiceMessageKey(std::string_view key, SearchService service) {
  const std::string_view suffix = Info(service).keySuffix;
  if (suffix.empty()) return std::string(key);
  if (key == "QBINIC" || key == "QBOQUE") return std::string(key) + std::string(suffix);
  if (key == "QBRECUSA") return "QBRECU" + std::string(suffix);
  return std::string(key);
}

std::string ServiceMessageKey(std::string_view key) { return ServiceMessageKey(key, ReadSearchService()); }

ServiceSettings ReadServiceSettings(SearchService service) {
  ServiceSettings settings;
  settings.service = service;
  const ServiceInfo& info = Info(service);
  settings.endpoint = console::TrimBlanks(settings::ReadIniValue("TAVIREL", "ENDERECO_" + std::string(info.setting)));
  if (settings.endpoint.empty() && ReadSearchServices().size() == 1) {
    settings.endpoint = console::TrimBlanks(settings::ReadIniValue("TAVIREL", "ENDERECO"));
  }
  if (settings.endpoint.empty()) settings.endpoint = info.address;
  if (service == SearchService::kBrave) {
    settings.key = console::TrimBlanks(settings::ReadIniValue("TAVIREL", "CHAVE"));
    if (settings.key.empty()) {
      const char* environment = std::getenv("BRAVE_API_KEY");
      if (environment != nullptr) settings.key = console::TrimBlanks(environment);
    }
  }
  settings.proxy = console::TrimBlanks(settings::ReadIniValue("TAVIREL", "PROXY"));
  // TIMEOUT_REDE is in microseconds, as the line client reads it; whole seconds here, never
  // so short that a slow but working service could not answer.
  settings.timeoutSeconds = kDefaultTimeoutSeconds;
  const settings::IniInteger limit = settings::IniIntegerValue(settings::ReadIniValue("KALIMO", "TIMEOUT_REDE"));
  if (limit.valid && limit.value > 0) {
    settings.timeoutSeconds = std::max(kShortestTimeoutSeconds, (limit.value + 999999) / 1000000);
  }
  return settings;
}

void SayConnectFailure(SearchService service, ConnectFailure failure, std::string_view cause) {
  SayNaming(service, "N\xE3o consegui me conectar " + std::string(Info(service).feminine ? "\xE0 " : "ao "),
            ": " + std::string(FailureReason(failure)));
  platform::LogLine(std::string(ServiceName(service)) + ": connection failed: " + std::string(cause));
}

void SayTryingNext(SearchService service) {
  SayNaming(service, Info(service).feminine ? "Buscando na " : "Buscando no ", ".");
}

SearchOutcome FetchServiceResults(const ServiceSettings& settings, const std::string& query, int level,
                                  ResultList& results) {
  if (level < 1) return SearchOutcome::kDone;
  if (settings.endpoint.empty()) {
    SayMessage("QBSEMEND", 1);
    return SearchOutcome::kFailed;
  }
  if (settings.service == SearchService::kBrave && settings.key.empty()) {
    SayMessage("QBSEMCHV", 1);
    return SearchOutcome::kFailed;
  }
  const std::size_t wanted = static_cast<std::size_t>(kResultsPerPage) * static_cast<std::size_t>(level);
  // Wikipedia has no sites to keep to: the Brazil question adds nothing there.
  const std::string asked = settings.service == SearchService::kWikipedia && query.starts_with(kBrazilPrefix)
                                ? query.substr(kBrazilPrefix.size())
                                : query;
  const std::string q = net::UrlEncode(platform::Cp1252ToUtf8(asked));
  const net::HttpWait wait{console::EscapeTyped, speech::PlayWaitingSound};
  const std::string_view name = ServiceName(settings.service);
  std::unordered_set<std::string> seen;
  std::size_t added = 0;
  FormFields nextForm;
  for (int page = 0; page < kMostRequests && added < wanted; ++page) {
    const net::HttpResponse response =
        net::HttpFetch(PageRequest(settings, q, page, nextForm, wanted - added), wait);
    if (response.error == net::HttpError::kCancelled) return SearchOutcome::kCancelled;
    bool failed = false;
    ServicePage read;
    if (response.error != net::HttpError::kNone) {
      SayConnectFailure(settings.service, FailureOf(response.error), response.error_text);
      failed = true;
    } else if (IsRefusalStatus(settings.service, response.status)) {
      SayMessage(ServiceMessageKey("QBRECUSA", settings.service), 1);
      platform::LogLine(std::string(name) + ": refused with status " + std::to_string(response.status));
      failed = true;
    } else if (response.status != 200) {
      SayNaming(settings.service, "O ", " n\xE3o p\xF4" "de atender o pedido (erro " +
                                            std::to_string(response.status) + ").");
      platform::LogLine(std::string(name) + ": answered with status " + std::to_string(response.status));
      failed = true;
    } else {
      read = ReadPage(settings, response.body);
      if (read.refused) {
        SayMessage(ServiceMessageKey("QBRECUSA", settings.service), 1);
        platform::LogLine(std::string(name) + ": refused (a bot check or an error answer)");
        failed = true;
      } else if (added == 0 && read.results.empty() && !read.unresponsive.empty()) {
        SaySearxngEnginesFailed(read);
        failed = true;
      }
    }

    std::size_t fresh = 0;
    for (const ServiceResult& result : read.results) {
      if (added == wanted) break;
      // A result that is no web address cannot be opened, and one already listed is not
      // repeated.
      if (!IsWebAddress(result.url) || !seen.insert(result.url).second) continue;
      results.push_back(CleanText(result.title));
      results.push_back(CleanText(result.content));
      results.push_back(result.url);
      ++added;
      ++fresh;
    }
    speech::PlayBeep();
    // A failure after some results keeps them: the search is done, with what came.
    if (failed) return added == 0 ? SearchOutcome::kFailed : SearchOutcome::kDone;
    if (fresh == 0 || !read.hasNext) break;
    nextForm = std::move(read.nextForm);
  }
  return SearchOutcome::kDone;
}

}  // namespace app
