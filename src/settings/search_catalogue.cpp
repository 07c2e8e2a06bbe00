/*
 * Holds the fixed table of search services and reads the settings that choose and configure them.
 * The service list decides which services are asked and in what order, and its first entry also
 * decides who may use the shared address setting. Nothing is cached: each read goes back to the
 * settings, so a changed value shows at the next call.
 */
#include "settings/search_catalogue.h"

#include <algorithm>
#include <cstdlib>
#include <strings.h>

#include "settings/ini.h"
#include "settings/numbers.h"

namespace settings {
namespace {

constexpr int kDefaultTimeoutSeconds = 30;
constexpr int kShortestTimeoutSeconds = 5;

// The literal "Wikip\xE9" "dia" is split because the "d" would otherwise be read as a further
// digit of the hex escape.
constexpr SearchServiceInfo kServices[] = {
    {SearchService::kDuckDuckGo, "DUCKDUCKGO", "DuckDuckGo", "D\xE1ki D\xE1ki Gou", false,
     "https://html.duckduckgo.com/html/", ServiceNeeds::kNothing, true},
    {SearchService::kSearxng, "SEARXNG", "SearXNG", "S\xE2rquis", false, "", ServiceNeeds::kAddress, true},
    {SearchService::kBrave, "BRAVE", "Brave", "Br\xEAive", false,
     "https://api.search.brave.com/res/v1/web/search", ServiceNeeds::kKey, true},
    {SearchService::kWikipedia, "WIKIPEDIA", "Wikip\xE9" "dia", "Uiquip\xE9" "dia", true,
     "https://pt.wikipedia.org/w/api.php", ServiceNeeds::kNothing, true},
    {SearchService::kGoogle, "GOOGLE", "Google", "Google", false, "", ServiceNeeds::kNothing, false},
};

std::string Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}


}  // namespace

std::span<const SearchServiceInfo> SearchServices() { return kServices; }

const SearchServiceInfo& ServiceInfo(SearchService service) {
  for (const SearchServiceInfo& info : kServices) {
    if (info.service == service) return info;
  }
  // A service without a row gets the first one, so the returned reference is always valid.
  return kServices[0];
}

std::vector<SearchService> ReadSearchServices() {
  std::vector<SearchService> services;
  for (const std::string& item : IniListItems(ReadIniValue("TAVIREL", "SERVICO"))) {
    for (const SearchServiceInfo& info : kServices) {
      // The order comes from the setting, not the table: "wikipedia, x, BRAVE, Wikipedia" gives
      // Wikipedia, then Brave.
      if (strcasecmp(std::string(info.setting).c_str(), item.c_str()) == 0 && std::find(services.begin(), services.end(), info.service) == services.end()) {
        services.push_back(info.service);
      }
    }
  }
  // Keeps the list from ever being empty, which ReadSearchService relies on when it calls front().
  if (services.empty()) services.push_back(SearchService::kGoogle);
  return services;
}

SearchService ReadSearchService() { return ReadSearchServices().front(); }

std::string ServiceAddressKey(SearchService service) { return "ENDERECO_" + std::string(ServiceInfo(service).setting); }

std::string ReadServiceAddress(SearchService service) {
  std::string address = Trimmed(ReadIniValue("TAVIREL", ServiceAddressKey(service)));
  // Limited to the first service, so that one service's address is not used for another further
  // down the list.
  if (address.empty() && ReadSearchService() == service) address = Trimmed(ReadIniValue("TAVIREL", "ENDERECO"));
  if (address.empty()) address = ServiceInfo(service).address;
  return address;
}

std::string ReadServiceKey(SearchService service) {
  // Services that need no key get an empty one even when CHAVE is set.
  if (ServiceInfo(service).needs != ServiceNeeds::kKey) return {};
  std::string key = Trimmed(ReadIniValue("TAVIREL", "CHAVE"));
  if (key.empty()) {
    const char* environment = std::getenv("BRAVE_API_KEY");
    if (environment != nullptr) key = Trimmed(environment);
  }
  return key;
}

int ReadServiceTimeoutSeconds() {
  const IniInteger limit = IniIntegerValue(ReadIniValue("KALIMO", "TIMEOUT_REDE"));
  if (!limit.valid || limit.value <= 0) return kDefaultTimeoutSeconds;
  // Rounds up to whole seconds, then applies the minimum: 7500000 gives 8, 2000000 gives 5. The
  // sum is done in long long because adding 999999 could overflow an int.
  return std::max(kShortestTimeoutSeconds, static_cast<int>((static_cast<long long>(limit.value) + 999999) / 1000000));
}

}  // namespace settings
