// HTTP(S) client on libcurl for the search services and the page reader: TLS verified,
// redirects followed, gzip/deflate accepted, proxies from the settings or the environment.
// A request is driven in slices of at most 50 ms with the console's messages pumped
// between them, so the program stays responsive while it waits; the caller may hand in a
// cancel test and a waiting sound (HttpWait), so that no wait is silent and Esc ends it.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace net {

constexpr std::size_t kHttpDefaultMaxBody = 8u * 1024u * 1024u;  // 8 MiB

struct HttpRequest {
  std::string url;                    // http:// or https://
  std::string method = "GET";         // "GET" or "POST"
  std::string body;                   // POST body, sent as is
  std::vector<std::pair<std::string, std::string>> headers;  // name, value (no CR/LF)
  std::string proxy;                  // empty: libcurl's own http_proxy/https_proxy/no_proxy
  int timeout_seconds = 30;           // whole request, connect included; 0 = none
  std::size_t max_body = kHttpDefaultMaxBody;  // larger bodies fail with kTooLarge
  // Some kinds of documents are bigger by nature (a PDF): when a body passes max_body, this is
  // asked once, with the answer's Content-Type and the bytes so far, for a larger bound for
  // that body; 0 keeps max_body.
  std::function<std::size_t(std::string_view contentType, std::string_view start)> larger_body;
  int max_redirects = 5;
  // The session's cookies: those an answer sets are kept in memory until HttpDone and sent
  // with the later requests that ask for them too (a site's login, a form's session).
  bool cookies = false;
};

// kNoNetwork: no name server answer, or no route to the host; kConnect: the host refused
// the connection; kCancelled: the caller's cancel test ended the wait.
// kNotHttps: an https address whose server answered without TLS (it speaks plain HTTP there).
enum class HttpError { kNone, kBadUrl, kNoNetwork, kConnect, kTls, kNotHttps, kTimeout, kTooLarge, kProtocol, kCancelled, kOther };

struct HttpResponse {
  HttpError error = HttpError::kNone;
  long status = 0;                    // final status after redirects; 0 when none came
  std::string effective_url;          // address of the final response
  std::string content_type;           // Content-Type header of the final response
  std::string body;                   // raw bytes, decompressed
  std::string error_text;             // libcurl's message (and errno) for the log; never shown raw
};

// What the caller hands to a request's wait. Both are optional.
struct HttpWait {
  // Asked between slices; true ends the request with kCancelled.
  std::function<bool()> cancelled;
  // Played once the request has gone kFirstWaitingSoundMs without its answer, then again
  // every kWaitingSoundEveryMs until it comes, so the user hears that the program waits.
  std::function<void()> waitingSound;
};
constexpr int kFirstWaitingSoundMs = 1000;
constexpr int kWaitingSoundEveryMs = 1250;

// One global libcurl set-up for the whole program; idempotent, false when unavailable.
bool HttpStart();
void HttpDone();

// Performs the request, pumping the console's messages while it waits.
HttpResponse HttpFetch(const HttpRequest& request, const HttpWait& wait = {});

// Percent-encodes bytes for a query string: A-Z a-z 0-9 - . _ ~ stay, every other byte
// (a blank too) becomes %XX.
std::string UrlEncode(std::string_view bytes);
// The same, with the bytes in `kept` staying as they are too (a path keeps "/", an address
// its reserved characters).
std::string PercentEncode(std::string_view bytes, std::string_view kept);
// Percent-decoding of a query-string value: %XX becomes its byte and "+" a blank; a "%" not
// followed by two hex digits stays as it is.
std::string UrlDecode(std::string_view text);
// The same for a path (a file: address, a fragment), where "+" is itself.
std::string PercentDecode(std::string_view text);

}  // namespace net
