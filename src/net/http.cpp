/*
 * Carries out an HTTP request through libcurl's multi interface and turns the outcome into one
 * HttpResponse; percent-encoding and decoding stand beside it. HttpFetch starts the library on
 * first use, sets up a fresh easy handle and drives it in short slices, while WriteBody appends
 * the arriving bytes straight to the response's body. When the transfer ends, ErrorOf sorts
 * libcurl's code into an HttpError. The multi handle and the cookie jar live in State and outlast
 * single requests, until HttpDone releases them and lets a later HttpStart begin afresh.
 */
#include "net/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "console/keyboard.h"

namespace net {
namespace {

constexpr int kSliceMilliseconds = 50;  // longest wait between two message pumps
constexpr const char* kUserAgent = "Tavirel/1.0 (KALIMO)";

// Shared by all requests of the process without a lock of its own, so HttpStart, HttpFetch and
// HttpDone belong on one thread.
struct HttpState {
  bool started = false;
  bool available = false;
  CURLM* multi = nullptr;  // kept between requests so connections can be reused
  CURLSH* cookies = nullptr;  // the session's cookie jar, in libcurl's cookie engine
};
HttpState State;

// What the body callback needs: where the bytes go and how many are allowed.
struct BodySink {
  // Points at the response's own body, so bytes received before a failure are already there.
  std::string* body;
  // Can grow once during the transfer, when larger_body grants more.
  std::size_t max;
  const HttpRequest* request = nullptr;
  CURL* handle = nullptr;
  bool tooLarge = false;
  bool askedLarger = false;
};

// libcurl calls this for each decoded piece of the body. The bound is tested before the append, so
// the body never holds more than max bytes.
std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  const std::size_t bytes = size * count;
  if (sink->body->size() + bytes > sink->max && sink->request->larger_body && !sink->askedLarger) {
    // Set before the question, so larger_body is asked once per request even when its answer is
    // still too small.
    sink->askedLarger = true;
    char* type = nullptr;
    curl_easy_getinfo(sink->handle, CURLINFO_CONTENT_TYPE, &type);
    std::string start = *sink->body;
    // The sample is everything received so far plus at most 1024 bytes of the new piece, so a body
    // whose very first piece is too big can still be recognised by its opening bytes.
    start.append(data, std::min(bytes, std::size_t{1024}));
    // The answer can only raise the bound: with max at 8 MiB, an answer of 0 leaves 8 MiB and the
    // next test stops the transfer, while 32 MiB lets it go on.
    sink->max = std::max(sink->max, sink->request->larger_body(type ? type : "", start));
  }
  if (sink->body->size() + bytes > sink->max) {
    sink->tooLarge = true;
    return 0;  // anything but `bytes` makes libcurl stop the transfer
  }
  sink->body->append(data, bytes);
  return bytes;
}

// A connection that failed for want of a route is the network's fault, not the server's.
bool NoRoute(long osErrno) {
  return osErrno == ENETUNREACH || osErrno == EHOSTUNREACH || osErrno == ENETDOWN;
}

// tooLarge is looked at first because a transfer stopped by WriteBody ends with libcurl's write
// error, which the switch would turn into kOther.
HttpError ErrorOf(CURLcode code, bool tooLarge, long osErrno) {
  if (tooLarge) return HttpError::kTooLarge;
  switch (code) {
    case CURLE_OK:
      return HttpError::kNone;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return HttpError::kBadUrl;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return HttpError::kNoNetwork;
    case CURLE_COULDNT_CONNECT:
      // libcurl gives one code for a refused connection and for a missing route; only the system's
      // errno tells them apart.
      return NoRoute(osErrno) ? HttpError::kNoNetwork : HttpError::kConnect;
    case CURLE_OPERATION_TIMEDOUT:
      return HttpError::kTimeout;
    case CURLE_FILESIZE_EXCEEDED:
      return HttpError::kTooLarge;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_USE_SSL_FAILED:
      return HttpError::kTls;
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return HttpError::kProtocol;
    default:
      return HttpError::kOther;
  }
}

// OpenSSL's words for a handshake answered with something that is not TLS at all: a server that
// speaks plain HTTP on the port an https address names.
bool SpokePlainText(const std::string& errorText) {
  return errorText.find("wrong version number") != std::string::npos ||
         errorText.find("packet length too long") != std::string::npos ||
         errorText.find("http request") != std::string::npos;
}

// A CR or LF inside an address or a header would end its line early, and the rest would be sent as
// a line of its own.
bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

// Lets unique_ptr clean up the handle on each of HttpFetch's return paths.
struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// The trust store as OpenSSL defines it: its own variables name another one (tests point
// them at a test authority); otherwise libcurl's system bundle.
void UseTrustStore(CURL* easy) {
  // A variable that is set but empty counts as unset, so libcurl's default stays.
  if (const char* file = std::getenv("SSL_CERT_FILE"); file != nullptr && *file != '\0') {
    curl_easy_setopt(easy, CURLOPT_CAINFO, file);
  }
  if (const char* dir = std::getenv("SSL_CERT_DIR"); dir != nullptr && *dir != '\0') {
    curl_easy_setopt(easy, CURLOPT_CAPATH, dir);
  }
}

}  // namespace

bool HttpStart() {
  if (State.started) return State.available;
  // Set before the attempt, so a failed set-up is remembered: later calls answer false at once,
  // until HttpDone resets State.
  State.started = true;
  State.available = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (State.available) {
    State.multi = curl_multi_init();
    State.available = State.multi != nullptr;
  }
  if (State.available) {
    State.cookies = curl_share_init();
    // Without a jar the start still succeeds; requests that ask for cookies then simply go without
    // them.
    if (State.cookies != nullptr) curl_share_setopt(State.cookies, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  }
  return State.available;
}

// The multi handle goes before the share and the global clean-up comes last, since both handles
// depend on it. Not to be called from a running request's callbacks, whose handle is still
// attached to both.
void HttpDone() {
  if (!State.started) return;
  if (State.multi != nullptr) curl_multi_cleanup(State.multi);
  if (State.cookies != nullptr) curl_share_cleanup(State.cookies);
  if (State.available) curl_global_cleanup();
  State = HttpState{};
}

HttpResponse HttpFetch(const HttpRequest& request, const HttpWait& wait) {
  HttpResponse response;
  if (!HttpStart()) {
    response.error = HttpError::kOther;
    response.error_text = "libcurl unavailable";
    return response;
  }
  const bool plainOrSecure = request.url.starts_with("http://") || request.url.starts_with("https://");
  if (!plainOrSecure || HasLineBreak(request.url)) {
    response.error = HttpError::kBadUrl;
    response.error_text = "not an http or https address";
    return response;
  }

  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) {
    response.error = HttpError::kOther;
    return response;
  }
  CURL* handle = easy.get();
  char errorBuffer[CURL_ERROR_SIZE] = {};
  // The sink must stay in place for the whole transfer, as libcurl keeps only its address.
  BodySink sink{&response.body, request.max_body, &request, handle};

  curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are held to the same two schemes, so a server cannot send the request on to a file:
  // or ftp: address.
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, static_cast<long>(request.max_redirects));
  curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");  // every decoding libcurl knows
  curl_easy_setopt(handle, CURLOPT_USERAGENT, kUserAgent);
  // Without this libcurl may use signals for its time-outs, which would act on the whole process.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  // 2 demands that the certificate names the host asked for; a valid certificate for another host
  // fails.
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  // HTTP/2 is offered over TLS only; plain http addresses stay with HTTP/1.1.
  curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
  // A Content-Length over the bound ends the transfer before its body; not when a larger
  // bound may be given once the body's first bytes are seen.
  if (!request.larger_body) curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_body));
  if (request.timeout_seconds > 0) {
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, static_cast<long>(request.timeout_seconds));
  }
  UseTrustStore(handle);
  if (!request.proxy.empty()) curl_easy_setopt(handle, CURLOPT_PROXY, request.proxy.c_str());
  // A request without the cookies flag is not joined to the jar: it neither sends the session's
  // cookies nor adds to them.
  if (request.cookies && State.cookies != nullptr) {
    curl_easy_setopt(handle, CURLOPT_SHARE, State.cookies);
    curl_easy_setopt(handle, CURLOPT_COOKIEFILE, "");  // the engine on, no file read
  }
  if (request.method == "POST") {
    // The size has to be set before COPYPOSTFIELDS, which copies the body at that moment; without
    // it the copy would end at the first zero byte.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(handle, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
  } else {
    // Any method other than "POST" is sent as a GET, and request.body is then ignored.
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  }

  std::unique_ptr<curl_slist, ListDeleter> headers;
  for (const auto& [name, value] : request.headers) {
    if (HasLineBreak(name) || HasLineBreak(value) || name.empty()) continue;  // no header smuggling
    // Append returns the head of the list, or null with the old list untouched; on null the
    // request goes out with the headers gathered so far.
    curl_slist* grown = curl_slist_append(headers.get(), (name + ": " + value).c_str());
    if (grown == nullptr) break;
    // The grown list contains the old one, so ownership is given up first; a plain reset would
    // free the nodes that grown still uses.
    headers.release();
    headers.reset(grown);
  }
  if (headers) curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());

  // Slices of at most 50 ms, the console's messages handled after each: closing the window
  // or a quit request ends the program even while the server is silent, the caller's cancel
  // test is asked, and a long wait is heard.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point started = Clock::now();
  Clock::time_point nextSound = started + std::chrono::milliseconds(kFirstWaitingSoundMs);
  curl_multi_add_handle(State.multi, handle);
  CURLcode result = CURLE_OK;
  bool cancelled = false;
  int running = 1;
  // Starts the transfer; should it already be over, running is 0 and the loop is skipped.
  curl_multi_perform(State.multi, &running);
  while (running > 0) {
    // Returns before the 50 ms are up when a socket has something to do, so the slice does not
    // slow down a busy transfer.
    curl_multi_poll(State.multi, nullptr, 0, kSliceMilliseconds, nullptr);
    console::PumpMessages();
    // Asked before more data is handled, so a cancel wins over an answer arriving in the same
    // slice.
    if (wait.cancelled && wait.cancelled()) {
      cancelled = true;
      break;
    }
    if (wait.waitingSound && Clock::now() >= nextSound) {
      wait.waitingSound();
      // Counted from the end of the sound: if the one at 1000 ms holds the program for 200 ms, the
      // next is due at 2450 ms.
      nextSound = Clock::now() + std::chrono::milliseconds(kWaitingSoundEveryMs);
    }
    if (curl_multi_perform(State.multi, &running) != CURLM_OK) {
      // A failure of the multi handle has no CURLcode of its own; this one stands in for it and
      // ErrorOf makes it kOther.
      result = CURLE_OUT_OF_MEMORY;
      break;
    }
  }
  int left = 0;
  // The transfer's own result comes only through this queue. It must be read before the handle is
  // removed, as removal discards its messages.
  while (CURLMsg* message = curl_multi_info_read(State.multi, &left)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == handle) result = message->data.result;
  }
  // Done on the cancelled path too, before the unique_ptr cleans up the easy handle that the multi
  // handle would otherwise still refer to.
  curl_multi_remove_handle(State.multi, handle);
  if (cancelled) {
    response.error = HttpError::kCancelled;
    response.error_text = "cancelled by the user";
    response.body.clear();
    return response;
  }

  long osErrno = 0;
  curl_easy_getinfo(handle, CURLINFO_OS_ERRNO, &osErrno);
  response.error = ErrorOf(result, sink.tooLarge, osErrno);
  // A cut body is dropped here and after a cancel; other failures, such as a time-out, leave the
  // bytes that came.
  if (response.error == HttpError::kTooLarge) response.body.clear();
  response.error_text = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(result);
  if (osErrno != 0) response.error_text += std::string(" (") + std::strerror(static_cast<int>(osErrno)) + ")";
  // On success the text would hold libcurl's words for "no error", so it is emptied.
  if (response.error == HttpError::kNone) response.error_text.clear();
  // Needs the finished error text, the only place where this case differs from other TLS failures.
  if (response.error == HttpError::kTls && SpokePlainText(response.error_text)) response.error = HttpError::kNotHttps;
  // An HTTP error status is not a transfer error: a 404 gives kNone with status 404 and the
  // server's page in body.
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
  char* effective = nullptr;
  if (curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective != nullptr) {
    // Copied because the string belongs to the easy handle and goes with it; the same holds for
    // the content type.
    response.effective_url = effective;
  }
  char* contentType = nullptr;
  if (curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType != nullptr) {
    response.content_type = contentType;
  }
  return response;
}

std::string UrlEncode(std::string_view bytes) { return PercentEncode(bytes, {}); }

// With "/" kept, "a b/c" becomes "a%20b/c". A "%" is encoded as well unless kept names it, so
// encoding twice turns a blank into "%2520".
std::string PercentEncode(std::string_view bytes, std::string_view kept) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(bytes.size() * 3);
  for (const char c : bytes) {
    // char may be signed; unsigned keeps the shift below within 0 to 15, so byte 0xC3 gives "C"
    // and "3".
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                            byte == '~';
    // A zero byte is encoded even if kept contains one.
    if (unreserved || (byte != 0 && kept.find(c) != std::string_view::npos)) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 15];
    }
  }
  return encoded;
}

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One pass, so decoded text is not decoded again: "%2541" gives "%41", not "A". A "%" too close to
// the end, as in "50%" or "%4", is copied as it stands.
std::string Decode(std::string_view text, bool plusIsBlank) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (plusIsBlank && text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      // Skips the two digits; the loop's own step passes the "%".
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::string UrlDecode(std::string_view text) { return Decode(text, true); }

std::string PercentDecode(std::string_view text) { return Decode(text, false); }

}  // namespace net
