/*
 * Turns an address or a submitted form into a PageResult that holds either a parsed document or a
 * Portuguese sentence with its cause for the log. FetchPage sorts addresses into web, site without
 * a scheme, and local; FetchWeb and FetchLocal get the bytes, and both hand them to PageFromBody,
 * which picks PDF, HTML, plain text or refusal. Web pages whose document needs scripts may then be
 * read a second time through the engine. The wait kept in State is shared by network fetches, the
 * engine and PDF reading, so SetFetchWait has to come before the fetch it should serve.
 */
#include "navelo/fetch.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

#include "console/keyboard.h"
#include "navelo/decode.h"
#include "navelo/engine.h"
#include "navelo/pdf.h"
#include "platform/log.h"
#include "platform/text_encoding.h"
#include "net/http.h"

namespace navelo {
namespace {

// A file: address's query (a form sent to a local page) names no part of the file.
std::string WithoutQuery(std::string_view address) { return std::string(address.substr(0, address.find('?'))); }

std::string ErrnoText() { return std::strerror(errno); }

// "exemplo.com.br/x", "localhost:8080": the start of an address is a host name, maybe with a port.
bool StartsWithHost(std::string_view address) {
  // With no "/", "?" or "#" the find gives npos and substr takes the whole address, so a bare
  // "exemplo.com.br" works too.
  const std::string_view host = address.substr(0, address.find_first_of("/?#"));
  const std::string_view name = host.substr(0, host.find(':'));
  // Turns away what looks like a path: "../x", ".config", "-x", or a name that ends in a dot.
  if (name.empty() || name.front() == '.' || name.front() == '-' || name.back() == '.') return false;
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return false;
  }
  // The name is shorter than the host only when a colon was found. For "localhost:8080" the name
  // has 9 characters, so the port starts at 10: "8080". "site.com:" has an empty port and is
  // refused.
  if (name.size() < host.size()) {
    const std::string_view port = host.substr(name.size() + 1);
    if (port.empty() || port.find_first_not_of("0123456789") != std::string_view::npos) return false;
  }
  // A plain word such as "notas" is no host. "notas.txt" does pass, which is why FetchPage looks
  // on the disk before it goes to the network.
  return name.find('.') != std::string_view::npos || StartsWithNoCase(name, "localhost");
}

// True for "mailto:", "file:", "javascript:"... but not for a host and its port ("localhost:8080").
bool HasScheme(std::string_view address) {
  const size_t colon = address.find(':');
  if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(address[0]))) return false;
  for (size_t i = 0; i < colon; ++i) {
    const char c = address[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  // A digit after the colon reads as a port: "localhost:8080" gives false, "mailto:ana" true. A
  // colon that ends the address counts as a scheme's.
  return colon + 1 >= address.size() || !std::isdigit(static_cast<unsigned char>(address[colon + 1]));
}

// Gives the piece that follows "é " in PageFromBody's sentence, so each answer carries its own
// article or preposition and no full stop.
std::string TypeName(const std::string& type) {
  if (type == "application/pdf") return "um documento PDF";
  if (type.starts_with("image/")) return "uma imagem (" + type + ")";
  if (type.starts_with("audio/")) return "um som (" + type + ")";
  // The literal is split because a hex escape takes every hex digit after it: unsplit, the "de" of
  // "deo" would join \xed and no longer be letters.
  if (type.starts_with("video/")) return "um v\xed" "deo (" + type + ")";
  if (type == "desconhecido") return "de um tipo desconhecido";
  return "do tipo " + type;
}

PageResult FetchLocal(const std::string& address) {
  const std::string path = LocalPath(address);
  // A folder opens as a stream whose end lies nowhere: it is no file to read.
  std::error_code ignored;
  // The error_code form does not throw. A path that does not exist gives false here and gets its
  // sentence from the failed open below.
  if (std::filesystem::is_directory(path, ignored)) {
    return Failure("N\xe3o consegui ler o arquivo.", address, path + ": a directory, not a file");
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    const std::string cause = path + ": " + ErrnoText();
    if (errno == ENOENT || errno == ENOTDIR) return Failure("Arquivo n\xe3o encontrado.", address, cause);
    return Failure("N\xe3o consegui ler o arquivo.", address, cause);
  }
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  // tellg answers -1 when the stream has no position to give; the test must come before the casts
  // to an unsigned size.
  if (size < 0) return Failure("N\xe3o consegui ler o arquivo.", address, path + ": not a file that can be read");
  file.seekg(0);
  // The size limit depends on the kind of file, so the first 1024 bytes are tested for a PDF
  // before the whole is read. The disk gives no content type, hence the empty one.
  char start[1024] = {};
  file.read(start, sizeof start);
  const bool pdf = IsPdf("", std::string_view(start, static_cast<size_t>(file.gcount())));
  // A file shorter than 1024 bytes leaves the end and fail bits set by that read; uncleared, the
  // seek and the full read below would fail on every small file.
  file.clear();
  if (static_cast<std::size_t>(size) > (pdf ? kMaxPdfBytes : kMaxPageBytes)) {
    return Failure("A p\xe1gina \xe9 grande demais para ser lida.", address, path + ": " + std::to_string(size) + " bytes");
  }
  file.seekg(0);
  std::string body(static_cast<std::size_t>(size), '\0');
  // An empty file gets through, since a read of zero bytes succeeds. A file that shrank after it
  // was measured fails here instead of yielding a body padded with zeros.
  if (!file.read(body.data(), size)) return Failure("N\xe3o consegui ler o arquivo.", address, path + ": " + ErrnoText());
  return PageFromBody(address, "", body);
}

// The common base of page loads and form submissions: a GET as it stands, which FetchSubmission
// turns into a POST when the form asks for one.
net::HttpRequest PageRequest(const std::string& address) {
  net::HttpRequest request;
  request.url = address;
  request.headers = {{"Accept", "text/html,application/xhtml+xml,text/plain;q=0.9,*/*;q=0.5"},
                     {"Accept-Language", "pt-BR,pt;q=0.9,en;q=0.5"}};
  request.max_body = kMaxPageBytes;
  // Answers 64 MiB for a body that IsPdf recognises by its type or first bytes, and 0 for the
  // rest.
  request.larger_body = [](std::string_view contentType, std::string_view start) {
    return IsPdf(contentType, start) ? kMaxPdfBytes : 0;
  };
  request.cookies = true;
  return request;
}

struct FetchState {
  net::HttpWait wait;  // none for --dump, which neither sounds nor reads keys
};
FetchState State;

// When given, error receives the transport's error alone: a 404 leaves kNone there, so the caller
// can tell a site that answered with a refusal from one that could not be reached.
PageResult FetchWeb(const net::HttpRequest& request, net::HttpError* error = nullptr) {
  const net::HttpResponse response = net::HttpFetch(request, State.wait);
  if (error) *error = response.error;
  // The address after redirects becomes the page's own and the base given to the parser; the
  // requested one stands in when no effective address came back.
  const std::string answered = WithoutFragment(response.effective_url.empty() ? request.url : response.effective_url);
  if (response.error != net::HttpError::kNone || response.status >= 400 || response.status < 200) {
    const std::string cause = response.error != net::HttpError::kNone ? response.error_text
                                                                       : "HTTP status " + std::to_string(response.status);
    return Failure(FailureText(response.error, response.status), answered, cause);
  }
  return PageFromBody(answered, response.content_type, response.body);
}

// The errors after which plain http is worth a try. kTimeout and kCancelled stay out, so Esc
// pressed during the https attempt does not start a second one.
bool NoSecureSite(net::HttpError error) {
  return error == net::HttpError::kConnect || error == net::HttpError::kNoNetwork || error == net::HttpError::kTls ||
         error == net::HttpError::kNotHttps ||
         error == net::HttpError::kProtocol;
}

// An address without a scheme that is no local file is a site: https first, then plain http
// when no secure site answers there, as browsers do with a typed address.
PageResult FetchWithoutScheme(const std::string& address) {
  net::HttpError error = net::HttpError::kNone;
  PageResult secure = FetchWeb(PageRequest("https://" + address), &error);
  // An https answer of any status ends it here: a 404 leaves the error at kNone and is returned as
  // the result.
  if (!NoSecureSite(error)) return secure;
  PageResult plain = FetchWeb(PageRequest("http://" + address), &error);
  // error now holds the outcome of the http attempt. Only when that could not connect either is
  // the sentence replaced by one that covers both readings of what was typed, file and site;
  // address and cause stay.
  if (error != net::HttpError::kConnect && error != net::HttpError::kNoNetwork) return plain;
  plain.failure = "N\xe3o encontrei o arquivo nem consegui me conectar ao site " + address + ".";
  return plain;
}

// A PDF read into a document; one that asks for its password keeps its bytes for UnlockPdf.
PageResult PdfResult(const std::string& address, std::string_view body, const std::string& password) {
  PdfReading reading = ReadPdf(address, body, password, State.wait);
  PageResult result;
  result.address = address;
  result.cause = reading.cause;
  switch (reading.outcome) {
    case PdfOutcome::kRead:
      result.ok = true;
      result.document = std::move(reading.document);
      result.morePages = std::move(reading.rest);
      break;
    // Both outcomes keep a copy of the bytes, since body only views the caller's buffer; only the
    // sentence differs, and a wrong password can be followed by another try.
    case PdfOutcome::kNeedsPassword:
    case PdfOutcome::kWrongPassword:
      result.failure = reading.outcome == PdfOutcome::kNeedsPassword ? kPdfNeedsPassword : kPdfWrongPassword;
      result.lockedPdf = std::string(body);
      break;
    case PdfOutcome::kBroken:
      // The desktop's viewer may still make something of it: Ctrl+Enter opens it there.
      result.failure = std::string(kPdfBroken) + " Aperte " +
                       std::string(console::CtrlEnterArrives() ? "Control-Enter" : "Alt-Enter") +
                       " para abri-lo no leitor de PDF do computador.";
      result.notText = true;
      break;
  }
  return result;
}

// A page drawn by scripts is read again through the browser engine, when the setting lets
// it; without the engine, its notice says how to get it. A wait given up, or an engine that
// fails, leaves the page as it came.
PageResult DrawnByItsScripts(PageResult page) {
  // Failures, pages that need no script and local files go back untouched, before the setting or
  // the installation is looked at.
  if (!page.ok || !page.document.needsScript || !IsWebAddress(page.address)) return page;
  if (EngineSetting() == EngineUse::kNever) return page;
  if (!EngineInstalled()) {
    Document& document = page.document;
    if (!document.source.empty()) {
      // The notice is Windows-1252 and the document's text UTF-8, so it is converted before it is
      // joined. The layout was made without it and has to be made again.
      document.source.front().text += platform::Cp1252ToUtf8(std::string(" ") + kEngineMissing);
      LayOut(document);
    }
    return page;
  }
  PageResult drawn = FetchThroughEngine(page.address, State.wait);
  if (drawn.ok) return drawn;
  platform::LogLine("engine " + drawn.address + ": " + drawn.failure + " (" + drawn.cause + ")");
  return page;
}

// With "always", web pages go to the engine first; a document of another kind, or no engine
// installed, is fetched as always.
PageResult FetchWebPage(const std::string& address) {
  if (EngineSetting() == EngineUse::kAlways && EngineInstalled()) {
    PageResult drawn = FetchThroughEngine(address, State.wait);
    // Only notText leads on to the ordinary fetch. Other engine failures, such as a wait given up,
    // are returned, so the user does not sit through a second load.
    if (drawn.ok || !drawn.notText) return drawn;
  }
  return DrawnByItsScripts(FetchWeb(PageRequest(address)));
}

}  // namespace

PageResult Failure(std::string text, const std::string& address, std::string cause) {
  PageResult result;
  result.failure = std::move(text);
  result.address = address;
  result.cause = std::move(cause);
  return result;
}

bool UnlockPdf(PageResult& result, const std::string& password) {
  // The bytes are moved out first because result is overwritten below while PdfResult still views
  // them. After a wrong password PdfResult puts a copy back in lockedPdf, so this can be called
  // again.
  const std::string bytes = std::move(result.lockedPdf);
  result = PdfResult(result.address, bytes, password);
  return result.ok;
}

PageResult FetchWithEngine(const std::string& address) { return FetchThroughEngine(address, State.wait); }

PageResult ClickWithEngine(int button) { return ClickInEngine(button, State.wait); }

std::string WithoutFragment(std::string_view address) {
  const size_t hash = address.find('#');
  return std::string(address.substr(0, hash));
}

std::string Fragment(std::string_view address) {
  const size_t hash = address.find('#');
  // Percent escapes are decoded: "x#a%20b" gives "a b". An address with no "#" and one that ends
  // in it both give an empty string.
  return hash == std::string_view::npos ? std::string() : net::PercentDecode(address.substr(hash + 1));
}

bool IsWebAddress(std::string_view address) {
  return StartsWithNoCase(address, "http://") || StartsWithNoCase(address, "https://");
}

std::string LocalPath(std::string_view address) {
  if (IsWebAddress(address)) return {};
  if (StartsWithNoCase(address, "file://")) {
    std::string_view rest = address.substr(7);
    if (StartsWithNoCase(rest, "localhost/")) rest.remove_prefix(9);
    if (rest.empty() || rest.front() != '/') return {};  // a file on another host
    // Query and fragment are cut before decoding, so an escaped "#" or "?" stays in the name:
    // "/a%23b.html" gives "/a#b.html".
    return net::PercentDecode(WithoutQuery(WithoutFragment(rest)));
  }
  if (StartsWithNoCase(address, "file:")) return net::PercentDecode(WithoutQuery(WithoutFragment(address.substr(5))));
  // Other schemes (mailto:, javascript:, ftp:) are not files.
  const size_t colon = address.find(':');
  const size_t slash = address.find('/');
  // A colon marks a scheme only from the third character on and before any slash: "mailto:x" gives
  // empty, while "pasta/a:b" is a path. Plain paths are returned without decoding, so a "%" in a
  // name is kept.
  if (colon != std::string_view::npos && colon > 1 && (slash == std::string_view::npos || colon < slash)) return {};
  return std::string(address);
}

void SetFetchWait(net::HttpWait wait) { State.wait = std::move(wait); }

PageResult FetchPage(const std::string& address) {
  const std::string target = WithoutFragment(address);
  if (IsWebAddress(target)) return FetchWebPage(target);
  if (!HasScheme(target) && StartsWithHost(target)) {
    std::error_code error;
    // An existing file wins over a site of the same name. If the check itself fails, exists gives
    // false and the address is tried as a site.
    if (!std::filesystem::exists(std::filesystem::path(target), error)) return DrawnByItsScripts(FetchWithoutScheme(target));
  }
  // Also catches an empty address, for which LocalPath is empty too.
  if (LocalPath(target).empty()) return Failure("Este endere\xe7o n\xe3o \xe9 de uma p\xe1gina.", target, "not a page's scheme");
  return FetchLocal(target);
}

PageResult FetchSubmission(const Submission& submission) {
  // A form on a local page sends nothing: its file is read again, and LocalPath drops the query
  // from a file: address.
  if (!IsWebAddress(submission.url)) return FetchLocal(WithoutFragment(submission.url));
  net::HttpRequest request = PageRequest(WithoutFragment(submission.url));
  if (submission.method == "POST") {
    request.method = "POST";
    request.body = submission.body;
    // libcurl names a form's usual encoding itself, and keeps the header away from the GET a
    // redirect leads to; the others are named here.
    if (submission.contentType != "application/x-www-form-urlencoded") {
      request.headers.emplace_back("Content-Type", submission.contentType);
    }
  }
  // A search's answer drawn by scripts is read again through the engine; a POST's is not sent twice.
  return submission.method == "POST" ? FetchWeb(request) : DrawnByItsScripts(FetchWeb(request));
}

PageResult PageFromBody(const std::string& address, std::string_view contentType, std::string_view body) {
  PageResult result;
  result.address = address;
  const std::string path = LocalPath(address);
  // The first try has an empty password; a PDF that needs one comes back not ok, with its bytes in
  // lockedPdf for UnlockPdf.
  if (IsPdf(contentType, body)) return PdfResult(address, body, "");
  // A body from the disk comes with no content type, so its kind rests on the path and the bytes.
  const BodyKind kind = KindOfBody(contentType, path.empty() ? WithoutFragment(address) : path, body);
  if (kind == BodyKind::kOther) {
    result.notText = true;
    result.failure = "Este documento n\xe3o \xe9 uma p\xe1gina de texto: \xe9 " +
                     TypeName(DescribeType(contentType, body)) +
                     ". Aperte " + std::string(console::CtrlEnterArrives() ? "Control-Enter" : "Alt-Enter") +
                     " para abri-lo no navegador do computador.";
    return result;
  }
  const DecodedBody decoded = DecodeBody(body, contentType, kind == BodyKind::kHtml);
  // A local path is made into a URL, so the parsers get a URL as base wherever the body came from.
  const std::string base = path.empty() ? address : AddressAsUrl(path);
  result.document = kind == BodyKind::kHtml ? ParseHtmlPage(decoded.text, base, decoded.charset)
                                            : PlainTextDocument(decoded.text, base);
  result.ok = true;
  return result;
}

// Lower-case pieces without a full stop, made to fit FailureText's "Erro 404: página não
// encontrada."
std::string StatusMeaning(long status) {
  switch (status) {
    case 400: return "pedido inv\xe1lido";
    case 401: return "acesso n\xe3o autorizado";
    case 402: return "pagamento exigido";
    case 403: return "acesso proibido";
    case 404: return "p\xe1gina n\xe3o encontrada";
    case 405: return "m\xe9todo n\xe3o permitido";
    case 406: return "formato n\xe3o aceito";
    case 407: return "o proxy exige autentica\xe7\xe3o";
    case 408: return "o servidor cansou de esperar";
    case 410: return "a p\xe1gina n\xe3o existe mais";
    case 429: return "pedidos demais, tente mais tarde";
    case 451: return "p\xe1gina indispon\xedvel por motivo legal";
    case 500: return "erro interno do servidor";
    case 501: return "fun\xe7\xe3o n\xe3o implementada no servidor";
    case 502: return "erro no servidor intermedi\xe1rio";
    case 503: return "servi\xe7o indispon\xedvel";
    case 504: return "o servidor intermedi\xe1rio n\xe3o obteve resposta";
    default: break;
  }
  // Codes without a sentence of their own fall back on their class: 418 is a refusal by the site,
  // 599 a server error, and anything outside 400 to 599 the last line.
  if (status >= 400 && status < 500) return "o site recusou o pedido";
  if (status >= 500 && status < 600) return "erro no servidor";
  return "resposta inesperada do servidor";
}

// status counts only with kNone, when the server did answer; with the other errors it is ignored.
std::string FailureText(net::HttpError error, long status) {
  switch (error) {
    case net::HttpError::kNone:
      return "Erro " + std::to_string(status) + ": " + StatusMeaning(status) + ".";
    case net::HttpError::kBadUrl: return "Endere\xe7o inv\xe1lido.";
    case net::HttpError::kNoNetwork: return "N\xe3o consegui me conectar ao site: sem conex\xe3o com a internet.";
    case net::HttpError::kConnect: return "N\xe3o consegui me conectar ao site: o servidor n\xe3o respondeu.";
    case net::HttpError::kTls: return "Falha na conex\xe3o segura com o site: o certificado n\xe3o foi aceito.";
    case net::HttpError::kNotHttps: return "Este site n\xe3o oferece conex\xe3o segura (https) neste endere\xe7o: tente com http.";
    case net::HttpError::kTimeout: return "O site demorou demais para responder.";
    case net::HttpError::kTooLarge: return "A p\xe1gina \xe9 grande demais para ser lida.";
    case net::HttpError::kCancelled: return "Carregamento cancelado.";
    // These two have no sentence of their own and leave the switch for the general one below; the
    // detail reaches the log through PageResult's cause.
    case net::HttpError::kProtocol:
    case net::HttpError::kOther: break;
  }
  return "Erro ao buscar a p\xe1gina.";
}

}  // namespace navelo
