#include "app/search_line_client.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <utility>

#include "app/html_to_text.h"
#include "console/keyboard.h"
#include "console/text.h"
#include "net/http.h"
#include "net/tcp.h"
#include "net/tls.h"
#include "platform/text_encoding.h"
#include "settings/ini.h"
#include "settings/numbers.h"

namespace app {
namespace {


using Json = nlohmann::json;

using Clock = std::chrono::steady_clock;

constexpr uint16_t kPlainPort = 80;
constexpr uint16_t kSecurePort = 443;
constexpr int kSliceMilliseconds = 50;  // of each wait, the console served and Esc looked for in between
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

// Title and content come as UTF-8 HTML fragments; they stay UTF-8 (text that is not UTF-8
// is dropped where it is shown).
std::string CleanText(const std::string& utf8) { return HtmlToText(utf8, true); }

// Removes bytes from the end up to the last ")" and that ")" too.
void StripWrapperEnd(std::string& text) {
  const std::size_t close = text.rfind(')');
  text.resize(close == std::string::npos ? 0 : close);
}

// The reading of one answer: every wait for the next bytes is bounded.
struct AnswerReader {
  net::TcpReader* reader;
  const net::HttpWait& wait;
  Clock::duration idleLimit;
  Clock::time_point nextSound;
  enum class End { kNone, kCancelled, kIdle } end = End::kNone;
};

// True when a byte can be taken (or the stream has ended, which the taking tells); false when
// the user gave up or the server stayed silent for the idle limit.
bool AwaitBytes(AnswerReader& answer) {
  if (answer.reader->position < answer.reader->filled) return true;
  const Clock::time_point started = Clock::now();
  for (;;) {
    if (net::TcpReaderReadyWithin(answer.reader, kSliceMilliseconds)) return true;
    console::PumpMessages();
    if (answer.wait.cancelled && answer.wait.cancelled()) {
      answer.end = AnswerReader::End::kCancelled;
      return false;
    }
    const Clock::time_point now = Clock::now();
    if (answer.wait.waitingSound && now >= answer.nextSound) {
      answer.wait.waitingSound();
      answer.nextSound = Clock::now() + std::chrono::milliseconds(net::kWaitingSoundEveryMs);
    }
    if (now - started >= answer.idleLimit) {
      answer.end = AnswerReader::End::kIdle;
      return false;
    }
  }
}

bool TakeByte(AnswerReader& answer, uint8_t& byte) {
  return AwaitBytes(answer) && net::TcpReaderGetChar(answer.reader, byte);
}

// One header line, its CR LF dropped; false at the end of the stream, a wait that ended, or
// a line longer than maxLength (the line then holds its first maxLength bytes).
bool ReadHeaderLine(AnswerReader& answer, std::string& line, std::size_t maxLength) {
  line.clear();
  uint8_t byte = 0;
  while (TakeByte(answer, byte)) {
    if (byte == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    if (line.size() >= maxLength) return false;
    line += static_cast<char>(byte);
  }
  return false;
}

// The JSON text inside the wrapper, read to the end of the connection; false when it is
// longer than the body bound or the wait ended.
bool ReadAnswerText(AnswerReader& answer, std::string& text) {
  std::string line;
  while (ReadHeaderLine(answer, line, kMaxAnswerBody) && !line.empty()) {
  }
  // A header line longer than the body bound makes the page unreadable too, and nothing
  // after it is looked at.
  if (line.size() == kMaxAnswerBody || answer.end != AnswerReader::End::kNone) return false;
  uint8_t byte = 0;
  bool wrapperFound = false;
  while (TakeByte(answer, byte)) {
    if (byte == '(') {
      wrapperFound = true;
      break;
    }
  }
  if (!wrapperFound) return answer.end == AnswerReader::End::kNone;
  // The body bound keeps a peer from exhausting memory.
  while (TakeByte(answer, byte)) {
    if (text.size() == kMaxAnswerBody) return false;
    text += static_cast<char>(byte);
    net::TcpReaderTakeBuffered(answer.reader, text, kMaxAnswerBody - text.size());
  }
  if (answer.end != AnswerReader::End::kNone) return false;
  StripWrapperEnd(text);
  return true;
}

PageOutcome Unreachable(ConnectFailure failure, std::string cause) {
  PageOutcome outcome;
  outcome.verdict = PageVerdict::kUnreachable;
  outcome.failure = failure;
  outcome.cause = std::move(cause);
  return outcome;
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

bool IsRefusal(std::string_view text) { return text.substr(0, kRefusalStart.size()) == kRefusalStart; }

int AppendPageResults(std::string_view text, ResultList& results) {
  if (text.empty()) return 0;
  PageReader reader;
  // Text that is not exactly one JSON value gives nothing.
  if (!Json::sax_parse(text, &reader) || !reader.Found()) return 0;
  for (PageReader::Item& item : reader.Items()) {
    // The url's bytes as sent, no decoding or cleaning.
    results.push_back(SearchResult{CleanText(item.title), CleanText(item.content), std::move(item.url)});
  }
  return static_cast<int>(reader.Items().size());
}

PageOutcome FetchOriginalPage(const SearchServer& server, const std::string& query, std::size_t start,
                              const net::HttpWait& wait, int idleSeconds) {
  const Clock::time_point asked = Clock::now();
  // The connect is bounded as the answer is: Esc, the waiting sound, the same limit.
  const int sock =
      net::TcpConnect(server.host, server.port, net::TcpConnectWait{wait.cancelled, wait.waitingSound, idleSeconds});
  if (sock < 0) {
    const net::TcpFailure failure = net::TcpLastFailure();
    if (failure.kind == net::TcpFailureKind::kCancelled) {
      PageOutcome cancelled;
      cancelled.verdict = PageVerdict::kCancelled;
      return cancelled;
    }
    return Unreachable(failure.kind == net::TcpFailureKind::kNoNetwork ? ConnectFailure::kNoNetwork
                                                                        : ConnectFailure::kNoAnswer,
                       "connection failed: " + failure.cause);
  }
  if (server.secure) {
    // The handshake waits as the connect did. A server that fails the certificate checks is
    // treated as unreachable: the query never goes out.
    const net::TlsBinding binding =
        net::TlsBindSession(sock, server.host, net::TcpConnectWait{wait.cancelled, wait.waitingSound, idleSeconds});
    if (binding != net::TlsBinding::kBound) net::TcpClose(sock);
    switch (binding) {
      case net::TlsBinding::kBound:
        break;
      case net::TlsBinding::kCancelled: {
        PageOutcome cancelled;
        cancelled.verdict = PageVerdict::kCancelled;
        return cancelled;
      }
      case net::TlsBinding::kNoAnswer:
        return Unreachable(ConnectFailure::kNoAnswer, "connection failed: no TLS handshake in " +
                                                          std::to_string(idleSeconds) + " s from " + server.host);
      case net::TlsBinding::kRefused:
        return Unreachable(ConnectFailure::kCertificate, "connection failed: TLS session refused for " + server.host);
    }
  }
  const std::string q = net::UrlEncode(platform::Cp1252ToUtf8(query));
  net::TcpSendLine(sock, "GET /uds/GwebSearch?callback=response&rsz=large&v=1.0&start=" + std::to_string(start) +
                             "&hl=pt-BR&q=" + q + " HTTP/1.0");
  net::TcpSendLine(sock, "Host: " + server.host);
  net::TcpSendLine(sock, "User-Agent: Tavirel v1.0");
  net::TcpSendLine(sock, "Accept-Language: pt-br");
  net::TcpSendLine(sock, "UA-CPU: x86");
  net::TcpSendLine(sock, "");

  AnswerReader answer{net::TcpReaderOpen(sock), wait, std::chrono::seconds(idleSeconds),
                      asked + std::chrono::milliseconds(net::kFirstWaitingSoundMs)};
  std::string text;
  const bool read = ReadAnswerText(answer, text);
  net::TcpReaderFree(answer.reader);
  net::TcpClose(sock);

  PageOutcome outcome;
  if (answer.end == AnswerReader::End::kCancelled) {
    outcome.verdict = PageVerdict::kCancelled;
    return outcome;
  }
  if (answer.end == AnswerReader::End::kIdle) {
    return Unreachable(ConnectFailure::kNoAnswer,
                       "no answer for " + std::to_string(idleSeconds) + " s from " + server.host);
  }
  if (!read) return outcome;  // unreadable: a page without results
  if (IsRefusal(text)) {
    outcome.verdict = PageVerdict::kRefused;
    outcome.cause = "the service refused the request";
    return outcome;
  }
  outcome.hasNext = AppendPageResults(text, outcome.results) >= kResultsPerPage;
  return outcome;
}

}  // namespace app
