// The search services: the original one (search.cpp) and the newer ones over HTTP, chosen by
// the setting SERVICO of section TAVIREL.
#pragma once
#include <string>
#include <string_view>

#include "app/search.h"

namespace app {

enum class SearchService { kGoogle, kDuckDuckGo, kSearxng, kBrave };

// SERVICO, compared without regard to case; absent, empty or unknown: the original service.
SearchService ReadSearchService();
std::string_view ServiceName(SearchService service);

// The key of a message that names the service (QBINIC, QBOQUE, QBRECUSA) in the form of the
// service in use; every other key as it is.
std::string ServiceMessageKey(std::string_view key);

// Where and how the newer services are asked.
struct ServiceSettings {
  SearchService service = SearchService::kDuckDuckGo;
  std::string endpoint;  // ENDERECO, or the service's own address (SearXNG has none)
  std::string key;       // CHAVE, else the environment's BRAVE_API_KEY (Brave only)
  std::string proxy;     // PROXY; empty: the environment's proxy variables
  int timeoutSeconds = 30;
};
ServiceSettings ReadServiceSettings(SearchService service);

// Appends up to 8 x level results of a newer service, asking page after page until they are
// there, the service has no more or it fails; a beep after every request.
void FetchServiceResults(const ServiceSettings& settings, const std::string& query, int level, ResultList& results);

}  // namespace app
