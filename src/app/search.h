// The search: the services of SERVICO asked in turn, page after page, and the result list.
// Each service is an adapter (search_line_client.h for the original one, search_services.h
// for those over HTTP) that makes one page's request and judges its answer; FetchResults
// turns the pages and TellOutcome alone says what went wrong.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/search_catalogue.h"

namespace net {
struct HttpWait;
}

namespace app {

using settings::SearchService;

// One result. Title and summary are plain text in UTF-8, converted only where they are shown
// or spoken; the url is the address as the service gave it.
struct SearchResult {
  std::string title;
  std::string summary;
  std::string url;
  bool operator==(const SearchResult&) const = default;
};
using ResultList = std::vector<SearchResult>;

// How a search ended. kDone: the services were asked (the results, if any, are in the list);
// kFailed: every service refused or could not be reached, and the user was told why;
// kCancelled: the user gave up with Esc while waiting.
enum class SearchOutcome { kDone, kFailed, kCancelled };

// Why a connection failed, as the user is told it.
enum class ConnectFailure {
  kNoNetwork,     // no name server answer, or no route: "sem conexão com a internet"
  kNoAnswer,      // refused, timed out, or closed without an answer: "o servidor não respondeu"
  kCertificate,   // TLS verification: "o certificado do servidor não é válido"
  kNotHttps,      // an https address answered in plain HTTP: the server offers no secure connection
  kBadAddress,    // the address in the settings is not a web address
};

// Results the original service puts on one page; a shorter page is the last.
constexpr int kResultsPerPage = 8;
// An answer body longer than this is not read further and counts as unreadable.
constexpr std::size_t kMaxAnswerBody = 8u * 1024u * 1024u;

using FormFields = std::vector<std::pair<std::string, std::string>>;

// Which page a request asks for.
struct PageCursor {
  int page = 0;             // 0 first
  std::size_t taken = 0;    // results this service gave so far (the original's start offset)
  std::size_t wanted = 8;   // results still missing
  FormFields next;          // what the previous page gave for the next one
};

// What one request came to, before anything is said about it.
enum class PageVerdict {
  kResults,      // an answer with results, maybe none
  kRefused,      // the service said no to this client
  kUnreachable,  // no connection, or no answer in time
  kBadStatus,    // an answer with a status that is neither success nor a refusal
  kCancelled,    // Esc while waiting
  kNotSet,       // the address or key the service needs is not in the settings: nothing asked
};

struct PageOutcome {
  PageVerdict verdict = PageVerdict::kResults;
  std::vector<SearchResult> results;  // cleaned; each service keeps its own filter
  bool hasNext = false;               // the service offers a further page
  FormFields next;                    // what the next request needs
  ConnectFailure failure = ConnectFailure::kNoAnswer;  // of kUnreachable
  long status = 0;                                      // of kBadStatus and kRefused, when known
  // SearXNG: the engines that failed behind it, each with its reason (UTF-8).
  std::vector<std::pair<std::string, std::string>> unresponsive;
  std::string cause;  // for the log, in English
};

// One page of one service: its request, the wait for its answer (Esc ends it, a sound is
// heard while it lasts, an idle server ends it) and the answer judged. Says nothing.
// `query` is Windows-1252.
PageOutcome FetchPage(SearchService service, const std::string& query, const PageCursor& cursor,
                      const net::HttpWait& wait);

// Says what a page that was not kResults means, and writes it to the log.
void TellOutcome(SearchService service, const PageOutcome& outcome);

// Asks the services of SERVICO in turn until one answers, appending up to 8 x level results,
// one request per page, a beep after each. A machine with no network at all is told once and
// no service beyond it is asked.
SearchOutcome FetchResults(const std::string& query, int level, ResultList& results);

// Only what a browser may be handed is a result: an http or https address (any case).
bool IsWebAddress(std::string_view url);

}  // namespace app
