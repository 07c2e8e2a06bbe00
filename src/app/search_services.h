// The search services: the original one (search.cpp) and the newer ones over HTTP, chosen by
// the setting SERVICO of section TAVIREL.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "app/search.h"

namespace app {

enum class SearchService { kGoogle, kDuckDuckGo, kSearxng, kBrave, kWikipedia };

// SERVICO: one service, or several separated by commas, asked in that order when one refuses
// or cannot be reached. Names are compared without regard to case; unknown ones are skipped,
// and a list with none left is the original service.
std::vector<SearchService> ReadSearchServices();
// The first service of the list: the one the greeting and the query question name.
SearchService ReadSearchService();
std::string_view ServiceName(SearchService service);

// The key of a message that names the service (QBINIC, QBOQUE, QBRECUSA) in the form of the
// given service (default: the first of the list); every other key as it is.
std::string ServiceMessageKey(std::string_view key);
std::string ServiceMessageKey(std::string_view key, SearchService service);

// Where and how the newer services are asked.
struct ServiceSettings {
  SearchService service = SearchService::kDuckDuckGo;
  std::string endpoint;  // ENDERECO_<SERVICO> (or a lone ENDERECO), else the service's own
  std::string key;       // CHAVE, else the environment's BRAVE_API_KEY (Brave only)
  std::string proxy;     // PROXY; empty: the environment's proxy variables
  int timeoutSeconds = 30;
};
// With one service named, ENDERECO serves it; with a list, each service's own address is
// ENDERECO_<SERVICO> (ENDERECO_WIKIPEDIA, ...).
ServiceSettings ReadServiceSettings(SearchService service);

// Appends up to 8 x level results of a newer service, asking page after page until they are
// there, the service has no more, it fails or the user gives up with Esc; a beep after every
// request that got an answer or failed. A failure is told (naming the service and why).
SearchOutcome FetchServiceResults(const ServiceSettings& settings, const std::string& query, int level,
                                  ResultList& results);

// The sentence for a connection to the service that failed in the given way; also written
// to the log with the technical cause.
void SayConnectFailure(SearchService service, ConnectFailure failure, std::string_view cause);

// "Buscando na Wikipédia.": the next service of the list is asked.
void SayTryingNext(SearchService service);

}  // namespace app
