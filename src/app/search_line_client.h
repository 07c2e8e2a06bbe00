// The original search service's line client: its request, byte for byte as it always was,
// over a plain or TLS connection, and the JSON answer inside its "response(...)" wrapper.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "app/search.h"

namespace app {

// The service's own host, used to connect and in the Host line unless SERVIDOR names another.
constexpr std::string_view kDefaultSearchHost = "ajax.googleapis.com";

// Where the search requests go: settings SERVIDOR, PORTA and SEGURO of section TAVIREL.
struct SearchServer {
  std::string host;
  uint16_t port = 80;
  bool secure = false;  // TLS with a verified certificate; default port then 443
};
SearchServer ReadSearchServer();

// One page from `start` on. Every wait for the server (its headers, the wrapper, the body)
// ends after idleSeconds without a byte (kUnreachable, "no answer"), with Esc (kCancelled),
// and plays the waiting sound while it lasts. A connection that cannot be made sends nothing.
// An answer that cannot be read is a page without results.
PageOutcome FetchOriginalPage(const SearchServer& server, const std::string& query, std::size_t start,
                              const net::HttpWait& wait, int idleSeconds);

// Answer parsing, split out for tests. UnwrapAnswer gives the text between the first "("
// and the last ")" of a body (empty without "("); FetchOriginalPage reads the same from the
// stream.
std::string UnwrapAnswer(std::string_view body);
// The service's refusal: the text begins {"responseData": null
bool IsRefusal(std::string_view text);
// Reads the page's results and appends them; returns their number (0 when the text is not
// one JSON value or lacks responseData.results as an array).
int AppendPageResults(std::string_view text, ResultList& results);

}  // namespace app
