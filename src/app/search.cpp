#include "app/search.h"

#include <nlohmann/json.hpp>

#include "app/html_to_text.h"
#include "app/messages.h"
#include "console/keyboard.h"
#include "net/tcp.h"
#include "net/tls.h"
#include "platform/text_encoding.h"
#include "speech/ini.h"
#include "speech/speak.h"

namespace app {
namespace {

using Json = nlohmann::json;

constexpr uint16_t kPlainPort = 80;
constexpr uint16_t kSecurePort = 443;
constexpr int kHeaderLineLimit = 5000;  // seconds of idle waiting per header line
constexpr std::string_view kRefusalStart = "{\"responseData\": null";

// Leading blanks, an optional sign and decimal digits, up to the first other character.
long LenientNumber(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 1000000; ++i) {
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

// The member's value as text: a string with its escapes resolved, a number or a boolean
// as written; anything else (missing, null, nested values) as empty text.
std::string MemberText(const Json& item, const char* name) {
  if (!item.is_object()) return {};
  const auto member = item.find(name);
  if (member == item.end()) return {};
  if (member->is_string()) return member->get_ref<const std::string&>();
  if (member->is_number() || member->is_boolean()) return member->dump();
  return {};
}

// Title and content come as UTF-8 HTML fragments.
std::string CleanText(const std::string& utf8) { return HtmlToText(platform::Utf8ToCp1252(utf8)); }

// Removes bytes from the end up to the last ")" and that ")" too.
void StripWrapperEnd(std::string& text) {
  const std::size_t close = text.rfind(')');
  text.resize(close == std::string::npos ? 0 : close);
}

}  // namespace

SearchServer ReadSearchServer() {
  SearchServer server;
  server.host = speech::ReadIniValue("TAVIREL", "SERVIDOR");
  if (server.host.empty()) server.host = std::string(kDefaultSearchHost);
  const std::string secure = speech::ReadIniValue("TAVIREL", "SEGURO");
  server.secure = !secure.empty() && (secure[0] == 'S' || secure[0] == 's');
  server.port = server.secure ? kSecurePort : kPlainPort;
  const long port = LenientNumber(speech::ReadIniValue("TAVIREL", "PORTA"));
  if (port >= 1 && port <= 65535) server.port = static_cast<uint16_t>(port);
  return server;
}

std::string UrlEncode(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(bytes.size() * 3);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                            byte == '~';
    if (unreserved) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 15];
    }
  }
  return encoded;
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
  const Json root = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (root.is_discarded() || !root.is_object()) return 0;
  const auto data = root.find("responseData");
  if (data == root.end() || !data->is_object()) return 0;
  const auto list = data->find("results");
  if (list == data->end() || !list->is_array()) return 0;
  for (const Json& item : *list) {
    results.push_back(CleanText(MemberText(item, "title")));
    results.push_back(CleanText(MemberText(item, "content")));
    results.push_back(MemberText(item, "url"));  // bytes as sent, no decoding or cleaning
  }
  return static_cast<int>(list->size());
}

std::string FetchPage(const std::string& query, int start) {
  const SearchServer server = ReadSearchServer();
  int sock = net::TcpConnect(server.host, server.port);
  if (sock >= 0 && server.secure && !net::TlsBindSession(sock, server.host)) {
    // A server that fails the certificate checks is treated as unreachable.
    net::TcpClose(sock);
    sock = -1;
  }
  const std::string q = UrlEncode(platform::Cp1252ToUtf8(query));
  net::TcpSendLine(sock, "GET /uds/GwebSearch?callback=response&rsz=large&v=1.0&start=" + std::to_string(start) +
                             "&hl=pt-BR&q=" + q + " HTTP/1.0");
  net::TcpSendLine(sock, "Host: " + server.host);
  net::TcpSendLine(sock, "User-Agent: Tavirel v1.0");
  net::TcpSendLine(sock, "Accept-Language: pt-br");
  net::TcpSendLine(sock, "UA-CPU: x86");
  net::TcpSendLine(sock, "");

  net::TcpReader* reader = net::TcpReaderOpen(sock);
  std::string line;
  while (net::TcpReaderReadLine(reader, line, kHeaderLineLimit) && !line.empty()) {
  }

  uint8_t byte = 0;
  bool wrapperFound = false;
  while (net::TcpReaderGetChar(reader, byte)) {
    if (byte == '(') {
      wrapperFound = true;
      break;
    }
  }

  std::string text;
  bool tooLong = false;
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
    text.clear();
  }
  return text;
}

void FetchResults(const std::string& query, int level, ResultList& results) {
  int start = 0;
  for (int page = 0; page < level; ++page) {
    const std::string text = FetchPage(query, start);
    const int count = AppendPageResults(text, results);
    start += count;
    speech::PlayBeep();
    if (count < kResultsPerPage) break;
  }
}

}  // namespace app
