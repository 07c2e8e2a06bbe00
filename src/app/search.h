// The search request and the result list.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// Three strings per result: title, content, url.
using ResultList = std::vector<std::string>;

// How a search ended. kDone: the services were asked (the results, if any, are in the list);
// kFailed: every service refused or could not be reached, and the user was told why;
// kCancelled: the user gave up with Esc while waiting.
enum class SearchOutcome { kDone, kFailed, kCancelled };

// Why a connection failed, as the user is told it.
enum class ConnectFailure {
  kNoNetwork,     // no name server answer, or no route: "sem conexão com a internet"
  kNoAnswer,      // refused, timed out, or closed without an answer: "o servidor não respondeu"
  kCertificate,   // TLS verification: "o certificado do servidor não é válido"
  kBadAddress,    // the address in the settings is not a web address
};

// Results the service puts on one page; a shorter page is the last.
constexpr int kResultsPerPage = 8;
// An answer body longer than this is not read further and counts as unreadable.
constexpr std::size_t kMaxAnswerBody = 8u * 1024u * 1024u;
// The service's own host, used to connect and in the Host line unless SERVIDOR names another.
constexpr std::string_view kDefaultSearchHost = "ajax.googleapis.com";

// Where the search requests go: settings SERVIDOR, PORTA and SEGURO of section TAVIREL.
struct SearchServer {
  std::string host;
  uint16_t port = 80;
  bool secure = false;  // TLS with a verified certificate; default port then 443
};
SearchServer ReadSearchServer();

// Asks the services of SERVICO in turn until one answers, appending up to 8 x level results
// to results, one request per page, a beep after each.
SearchOutcome FetchResults(const std::string& query, int level, ResultList& results);

// One request and its answer: the JSON text of the page, or empty. A connection that cannot
// be made is told, and sets *failed when given.
std::string FetchPage(const std::string& query, int start, bool* failed = nullptr);

// Answer parsing, split out for tests. UnwrapAnswer gives the text between the first "("
// and the last ")" of a body (empty without "("); FetchPage reads the same from the stream.
std::string UnwrapAnswer(std::string_view body);
// Only what a browser may be handed is a result: an http or https address (any case).
bool IsWebAddress(std::string_view url);
// The service's refusal: the text begins {"responseData": null
bool IsRefusal(std::string_view text);
// Reads the page's results and appends three strings for each; returns their number
// (0 when the text is not one JSON value or lacks responseData.results as an array).
int AppendPageResults(std::string_view text, ResultList& results);

}  // namespace app
