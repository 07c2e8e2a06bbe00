#include "app/search.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

#include "app/html_to_text.h"
#include "app/messages.h"
#include "app/search_services.h"
#include "console/keyboard.h"
#include "console/text.h"
#include "net/http.h"
#include "net/tcp.h"
#include "net/tls.h"
#include "platform/log.h"
#include "platform/spoken_text.h"
#include "platform/text_encoding.h"
#include "settings/ini.h"
#include "settings/numbers.h"
#include "speech/config.h"
#include "speech/speak.h"

namespace app {
namespace {

using Json = nlohmann::json;

constexpr uint16_t kPlainPort = 80;
constexpr uint16_t kSecurePort = 443;
constexpr int kHeaderLineLimit = 5000;  // seconds of idle waiting per header line
constexpr std::string_view kRefusalStart = "{\"responseData\": null";

// The results of a page as the parser meets them. Only responseData.results[*] with their
// title, content and url are kept; the parser still checks the whole text. Where a member
// is repeated the last one counts, as it would in a whole document.
class PageReader {
 public:
  struct Item {
    std::string title, content, url;
  };

  bool Found() const { return rootIsObject_ && dataIsObject_ && resultsIsArray_; }
  std::vector<Item>& Items() { return items_; }

  // The parser's events (nlohmann's SAX interface).
  bool null() { return Scalar([] { return std::string(); }); }
  bool boolean(bool value) { return Scalar([value] { return std::string(value ? "true" : "false"); }); }
  bool number_integer(Json::number_integer_t value) { return Scalar([value] { return std::to_string(value); }); }
  bool number_unsigned(Json::number_unsigned_t value) { return Scalar([value] { return std::to_string(value); }); }
  bool number_float(Json::number_float_t value, const std::string&) {
    return Scalar([value] { return Json(value).dump(); });
  }
  bool string(std::string& value) { return Scalar([&value] { return std::move(value); }); }
  bool binary(Json::binary_t&) { return Scalar([] { return std::string(); }); }
  bool start_object(std::size_t) { return Open(true); }
  bool start_array(std::size_t) { return Open(false); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(std::string& name) {
    Frame& frame = frames_.back();
    frame.next = Role::kIgnored;
    if (frame.role == Role::kRoot && name == "responseData") {
      frame.next = Role::kData;
    } else if (frame.role == Role::kData && name == "results") {
      frame.next = Role::kResults;
    } else if (frame.role == Role::kItem) {
      if (name == "title") frame.next = Role::kTitle;
      if (name == "content") frame.next = Role::kContent;
      if (name == "url") frame.next = Role::kUrl;
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  // What a value is to the page: the containers on the way to the fields, the fields, or
  // something to skip.
  enum class Role { kRoot, kData, kResults, kItem, kTitle, kContent, kUrl, kIgnored };
  struct Frame {
    Role role;
    Role next = Role::kIgnored;  // of the value after the latest key
  };

  Role NextRole() const {
    if (frames_.empty()) return Role::kRoot;
    const Frame& frame = frames_.back();
    return frame.role == Role::kResults ? Role::kItem : frame.next;
  }

  std::string* Field(Role role) {
    if (role == Role::kTitle) return &items_.back().title;
    if (role == Role::kContent) return &items_.back().content;
    if (role == Role::kUrl) return &items_.back().url;
    return nullptr;
  }

  // A value begins: a repeated member replaces what its earlier namesake gave.
  Role Begin(bool isObject, bool isArray) {
    const Role role = NextRole();
    switch (role) {
      case Role::kRoot:
        rootIsObject_ = isObject;
        break;
      case Role::kData:
        dataIsObject_ = isObject;
        resultsIsArray_ = false;
        items_.clear();
        break;
      case Role::kResults:
        resultsIsArray_ = isArray;
        items_.clear();
        break;
      case Role::kItem:
        items_.emplace_back();
        break;
      default:
        if (std::string* field = Field(role)) field->clear();
        break;
    }
    return role;
  }

  template <typename MakeText>
  bool Scalar(MakeText makeText) {
    if (std::string* field = Field(Begin(false, false))) *field = makeText();
    return true;
  }

  bool Open(bool isObject) {
    const Role role = Begin(isObject, !isObject);
    // A container of the expected kind carries its role inward; any other is skipped.
    bool keeps = false;
    if (role == Role::kRoot || role == Role::kData || role == Role::kItem) keeps = isObject;
    if (role == Role::kResults) keeps = !isObject;
    frames_.push_back(Frame{keeps ? role : Role::kIgnored});
    return true;
  }

  bool Close() {
    frames_.pop_back();
    return true;
  }

  std::vector<Frame> frames_;
  std::vector<Item> items_;
  bool rootIsObject_ = false;
  bool dataIsObject_ = false;
  bool resultsIsArray_ = false;
};

// Title and content come as UTF-8 HTML fragments. ASCII text needs no conversion.
std::string CleanText(const std::string& utf8) {
  const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) == 0; });
  return HtmlToText(ascii ? utf8 : platform::Utf8ToSpokenCp1252(utf8));
}

// Removes bytes from the end up to the last ")" and that ")" too.
void StripWrapperEnd(std::string& text) {
  const std::size_t close = text.rfind(')');
  text.resize(close == std::string::npos ? 0 : close);
}

}  // namespace

SearchServer ReadSearchServer() {
  SearchServer server;
  server.host = settings::ReadIniValue("TAVIREL", "SERVIDOR");
  if (server.host.empty()) server.host = std::string(kDefaultSearchHost);
  const std::string secure = settings::ReadIniValue("TAVIREL", "SEGURO");
  server.secure = !secure.empty() && (secure[0] == 'S' || secure[0] == 's');
  server.port = server.secure ? kSecurePort : kPlainPort;
  const int port = settings::IniIntegerValue(settings::ReadIniValue("TAVIREL", "PORTA")).value;
  if (port >= 1 && port <= 65535) server.port = static_cast<uint16_t>(port);
  return server;
}

std::string UnwrapAnswer(std::string_view body) {
  const std::size_t open = body.find('(');
  if (open == std::string_view::npos) return {};
  std::string text(body.substr(open + 1));
  StripWrapperEnd(text);
  return text;
}

bool IsWebAddress(std::string_view url) {
  const auto startsWith = [url](std::string_view scheme) {
    return url.size() > scheme.size() && console::LowerAscii(url.substr(0, scheme.size())) == scheme;
  };
  return startsWith("http://") || startsWith("https://");
}

bool IsRefusal(std::string_view text) { return text.substr(0, kRefusalStart.size()) == kRefusalStart; }

int AppendPageResults(std::string_view text, ResultList& results) {
  if (text.empty()) return 0;
  PageReader reader;
  // Text that is not exactly one JSON value gives nothing.
  if (!Json::sax_parse(text, &reader) || !reader.Found()) return 0;
  for (PageReader::Item& item : reader.Items()) {
    results.push_back(CleanText(item.title));
    results.push_back(CleanText(item.content));
    results.push_back(std::move(item.url));  // bytes as sent, no decoding or cleaning
  }
  return static_cast<int>(reader.Items().size());
}

std::string FetchPage(const std::string& query, int start, bool* failed) {
  const SearchServer server = ReadSearchServer();
  int sock = net::TcpConnect(server.host, server.port);
  if (sock < 0) {
    const net::TcpFailure failure = net::TcpLastFailure();
    SayConnectFailure(SearchService::kGoogle,
                      failure.kind == net::TcpFailureKind::kNoNetwork ? ConnectFailure::kNoNetwork
                                                                       : ConnectFailure::kNoAnswer,
                      failure.cause);
    if (failed != nullptr) *failed = true;
  } else if (server.secure && !net::TlsBindSession(sock, server.host)) {
    // A server that fails the certificate checks is treated as unreachable.
    net::TcpClose(sock);
    sock = -1;
    SayConnectFailure(SearchService::kGoogle, ConnectFailure::kCertificate, "TLS session refused for " + server.host);
    if (failed != nullptr) *failed = true;
  }
  const std::string q = net::UrlEncode(platform::Cp1252ToUtf8(query));
  net::TcpSendLine(sock, "GET /uds/GwebSearch?callback=response&rsz=large&v=1.0&start=" + std::to_string(start) +
                             "&hl=pt-BR&q=" + q + " HTTP/1.0");
  net::TcpSendLine(sock, "Host: " + server.host);
  net::TcpSendLine(sock, "User-Agent: Tavirel v1.0");
  net::TcpSendLine(sock, "Accept-Language: pt-br");
  net::TcpSendLine(sock, "UA-CPU: x86");
  net::TcpSendLine(sock, "");

  net::TcpReader* reader = net::TcpReaderOpen(sock);
  std::string line;
  while (net::TcpReaderReadLine(reader, line, kHeaderLineLimit, kMaxAnswerBody) && !line.empty()) {
  }
  // A header line longer than the body bound makes the page unreadable too, and nothing
  // after it is looked at.
  bool tooLong = line.size() == kMaxAnswerBody;

  uint8_t byte = 0;
  bool wrapperFound = false;
  while (!tooLong && net::TcpReaderGetChar(reader, byte)) {
    if (byte == '(') {
      wrapperFound = true;
      break;
    }
  }

  std::string text;
  if (wrapperFound) {
    // Read to the end of the connection; the body bound keeps a peer from exhausting memory.
    for (;;) {
      if (net::TcpReaderReady(reader)) {
        if (!net::TcpReaderGetChar(reader, byte)) break;
        if (text.size() == kMaxAnswerBody) {
          tooLong = true;
          break;
        }
        text += static_cast<char>(byte);
        net::TcpReaderTakeBuffered(reader, text, kMaxAnswerBody - text.size());
      } else {
        console::Delay(100);
      }
    }
  }
  net::TcpReaderFree(reader);
  net::TcpClose(sock);
  if (tooLong) return {};

  StripWrapperEnd(text);
  if (IsRefusal(text)) {
    SayMessage("QBRECUSA", 1);
    platform::LogLine("Google: the service refused the request");
    text.clear();
    if (failed != nullptr) *failed = true;
  }
  return text;
}

namespace {

// The original service: pages of 8 until one is shorter, a beep after each.
SearchOutcome FetchOriginalResults(const std::string& query, int level, ResultList& results) {
  int start = 0;
  for (int page = 0; page < level; ++page) {
    bool failed = false;
    const std::string text = FetchPage(query, start, &failed);
    const int count = AppendPageResults(text, results);
    start += count;
    speech::PlayBeep();
    if (failed) return results.empty() ? SearchOutcome::kFailed : SearchOutcome::kDone;
    if (count < kResultsPerPage) break;
  }
  return SearchOutcome::kDone;
}

}  // namespace

SearchOutcome FetchResults(const std::string& query, int level, ResultList& results) {
  const std::vector<SearchService> services = ReadSearchServices();
  SearchOutcome outcome = SearchOutcome::kDone;
  for (std::size_t i = 0; i < services.size(); ++i) {
    const SearchService service = services[i];
    // The previous one refused or could not be reached, as the user has just heard.
    if (i > 0) SayTryingNext(service);
    outcome = service == SearchService::kGoogle ? FetchOriginalResults(query, level, results)
                                                : FetchServiceResults(ReadServiceSettings(service), query, level, results);
    if (outcome != SearchOutcome::kFailed) break;
  }
  return outcome;
}

}  // namespace app
