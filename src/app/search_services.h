// The newer search services, asked over HTTP: one adapter each (the request for a page, the
// reading of its answer, the statuses that are a refusal), over the catalogue of the
// settings floor.
#pragma once
#include <string>
#include <string_view>

#include "app/messages.h"
#include "app/search.h"
#include "app/search_pages.h"

namespace net {
struct HttpRequest;
struct HttpResponse;
}

namespace app {

using settings::ReadSearchService;
using settings::ReadSearchServices;

// The key of a message that names the service (QBINIC, QBOQUE, QBRECUSA) in the form of the
// given service (default: the first of the list); every other key as it is.
MessageKey ServiceMessageKey(MessageKey key);
MessageKey ServiceMessageKey(MessageKey key, SearchService service);

// Where and how the newer services are asked.
struct ServiceSettings {
  SearchService service = SearchService::kDuckDuckGo;
  std::string endpoint;  // ENDERECO_<SERVICO> (or a lone ENDERECO for the first), else its own
  std::string key;       // CHAVE, else the environment's BRAVE_API_KEY (Brave only)
  std::string proxy;     // PROXY; empty: the environment's proxy variables
  int timeoutSeconds = 30;
};
ServiceSettings ReadServiceSettings(SearchService service);

// One service over HTTP.
struct ServiceAdapter {
  SearchService service;
  // The request for the page the cursor names; `q` is the query, UTF-8 and encoded.
  void (*request)(const ServiceSettings& settings, const std::string& q, const PageCursor& cursor,
                  net::HttpRequest& request);
  ServicePage (*read)(const ServiceSettings& settings, std::string_view body);
  // Statuses with which the service says no to this client (its bot check, a bad key, too
  // many requests); any other status but 200 is the service failing.
  bool (*refuses)(long status);
};
const ServiceAdapter* AdapterOf(SearchService service);

// The answer to one page's request judged: results, a refusal, or a failure with its cause.
PageOutcome JudgeServiceAnswer(const ServiceSettings& settings, const net::HttpResponse& response);

// One page of a newer service (see FetchPage).
PageOutcome FetchServicePage(const ServiceSettings& settings, const std::string& query, const PageCursor& cursor,
                             const net::HttpWait& wait);

}  // namespace app
