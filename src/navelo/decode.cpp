/*
 * Turns the raw bytes of a response into text the rest of the program can use. The declared media
 * type, the file name and the first bytes settle what kind of body it is; DecodeBody then finds
 * the charset, trying byte order mark, header, meta tag and finally the bytes themselves, and
 * converts to UTF-8. PageText and PageTextUtf8 later clean pieces of that text for showing, the
 * first ending in Windows-1252. The UTF-8 checking, repairing and cleaning all rest on
 * SequenceLength, so they agree on what is malformed. The functions share no state.
 */
#include "navelo/decode.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <optional>

#include "console/text.h"
#include "platform/text_encoding.h"

namespace navelo {
namespace {

// Returns a view into the caller's text, not a copy, so it lasts only as long as that text.
std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// What the first bytes of a body show it to be; empty when they show nothing.
std::string SniffType(std::string_view body) {
  // Signatures of binary formats are tested before any search for tags, since a PDF or an archive
  // may hold HTML in its first bytes.
  if (StartsWith(body, "%PDF-")) return "application/pdf";
  if (StartsWith(body, "\x89PNG\r\n\x1a\n")) return "image/png";
  if (StartsWith(body, "\xff\xd8\xff")) return "image/jpeg";
  if (StartsWith(body, "GIF87a") || StartsWith(body, "GIF89a")) return "image/gif";
  // RIFF also wraps sound and video, so the format name at bytes 8 to 11 decides. The size test
  // comes first because substr throws when it starts past the end.
  if (StartsWith(body, "RIFF") && body.size() >= 12 && body.substr(8, 4) == "WEBP") return "image/webp";
  if (StartsWith(body, "PK\x03\x04")) return "application/zip";
  if (StartsWith(body, "\x1f\x8b")) return "application/gzip";
  // Tags are looked for anywhere in the first 1024 bytes, not just at the start, so a page that
  // opens with a comment or blank lines is still recognised.
  const std::string head = console::LowerAscii(body.substr(0, 1024));
  for (const char* tag : {"<!doctype html", "<html", "<head", "<body", "<title", "<p>", "<div", "<h1", "<table", "<a "}) {
    if (head.find(tag) != std::string::npos) return "text/html";
  }
  // A zero byte marks the body as binary and gives no type. An empty body has none and comes out
  // as "text/plain".
  const std::string_view start = body.substr(0, 4096);
  if (start.find('\0') != std::string_view::npos) return "";
  return "text/plain";
}

// Empty means this charset could not be used and the caller should try its next source. The UTF-8
// branch always yields text, since bad bytes are replaced.
std::optional<std::string> Convert(std::string_view body, const std::string& charset) {
  if (MeansUtf8(charset)) return RepairUtf8(body);
  if (MeansWindows1252(charset)) return platform::Cp1252ToUtf8(body);
  if (charset.empty()) return std::nullopt;
  return platform::CharsetToUtf8(body, charset);
}

// The length of the well-formed UTF-8 sequence at text[i], 0 when it is malformed (overlong
// forms, surrogates and values past U+10FFFF included).
size_t SequenceLength(std::string_view text, size_t i) {
  // The index must lie inside the text; it is read unchecked.
  const auto b = static_cast<unsigned char>(text[i]);
  if (b < 0x80) return 1;
  size_t len = 0;
  char32_t cp = 0;
  // The lead byte gives the length and the top bits. 0xC0 and 0xC1 are left out because they could
  // only begin overlong forms, and bytes above 0xF4 because they would pass U+10FFFF.
  if (b >= 0xC2 && b <= 0xDF) { len = 2; cp = b & 0x1F; }
  else if (b >= 0xE0 && b <= 0xEF) { len = 3; cp = b & 0x0F; }
  else if (b >= 0xF0 && b <= 0xF4) { len = 4; cp = b & 0x07; }
  // Also catches stray continuation bytes and a sequence cut off by the end of the text.
  if (len == 0 || i + len > text.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(text[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits. For C3 A9: 0x03 shifted is 0xC0, and with 0x29 that
    // makes 0xE9, the letter é.
    cp = (cp << 6) | (c & 0x3F);
  }
  // Two-byte forms need no overlong test here, as the lead byte range has already settled it.
  if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return 0;
  }
  return len;
}

}  // namespace

// Pages labelled Latin-1 or ASCII are read as Windows-1252, as browsers do. The comparison is
// exact, so the label must be in lower case, as CharsetParameter gives it.
bool MeansWindows1252(const std::string& charset) {
  static const char* const kLabels[] = {"windows-1252", "cp1252", "x-cp1252", "iso-8859-1", "iso8859-1",
                                        "iso_8859-1", "latin1", "l1", "us-ascii", "ascii", "iso-ir-100",
                                        "csisolatin1", "ibm819", "cp819", "ansi_x3.4-1968"};
  return std::find(std::begin(kLabels), std::end(kLabels), charset) != std::end(kLabels);
}

bool MeansUtf8(const std::string& charset) { return charset == "utf-8" || charset == "utf8" || charset == "unicode-1-1-utf-8"; }

// The text alone is lowered, so the prefix must be given in lower case or it cannot match.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (console::LowerAscii(text[i]) != prefix[i]) return false;
  }
  return true;
}

// Without a semicolon find gives npos and the whole value is taken. "Text/HTML; charset=x" gives
// "text/html".
std::string MediaType(std::string_view contentType) {
  const size_t semicolon = contentType.find(';');
  return console::LowerAscii(Trim(contentType.substr(0, semicolon)));
}

// Serves both a Content-Type header and the inside of a meta tag. From a header ending in
// charset="ISO-8859-1" it returns iso-8859-1; without a charset it returns an empty string.
std::string CharsetParameter(std::string_view contentType) {
  const std::string lower = console::LowerAscii(contentType);
  size_t at = 0;
  while ((at = lower.find("charset", at)) != std::string::npos) {
    size_t p = at + 7;
    while (p < lower.size() && (lower[p] == ' ' || lower[p] == '\t')) ++p;
    if (p < lower.size() && lower[p] == '=') {
      ++p;
      while (p < lower.size() && (lower[p] == ' ' || lower[p] == '\t')) ++p;
      // The closing quote needs no matching: it is not among the characters of a name, so the loop
      // below stops there.
      if (p < lower.size() && (lower[p] == '"' || lower[p] == '\'')) ++p;
      size_t end = p;
      while (end < lower.size() && (std::isalnum(static_cast<unsigned char>(lower[end])) ||
                                    lower[end] == '-' || lower[end] == '_' || lower[end] == '.' ||
                                    lower[end] == ':')) {
        ++end;
      }
      return lower.substr(p, end - p);
    }
    // "charset" without an equals sign is passed over. The search resumes at least seven
    // characters on, so the loop moves forward.
    at = p;
  }
  return "";
}

// A declared type is believed without looking at the bytes. When it is missing or the catch-all
// octet-stream, the file name is asked first and the bytes last; bytes that show nothing give
// kOther.
BodyKind KindOfBody(std::string_view contentType, std::string_view fileName, std::string_view body) {
  std::string type = MediaType(contentType);
  if (type.empty() || type == "application/octet-stream") {
    const std::string name = console::LowerAscii(fileName);
    const auto endsWith = [&](std::string_view suffix) {
      return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    if (endsWith(".html") || endsWith(".htm") || endsWith(".xhtml")) return BodyKind::kHtml;
    if (endsWith(".txt")) return BodyKind::kText;
    type = SniffType(body);
  }
  if (type == "text/html" || type == "application/xhtml+xml") return BodyKind::kHtml;
  // Must follow the HTML test, because "text/html" begins with "text/" too.
  if (type.starts_with("text/")) return BodyKind::kText;
  return BodyKind::kOther;
}

// Here the bytes outrank the header, the reverse of KindOfBody: a PDF sent as text/html is
// described as a PDF. A finding of plain text or HTML is too loose for that and yields to the
// declared type.
std::string DescribeType(std::string_view contentType, std::string_view body) {
  const std::string sniffed = SniffType(body);
  if (!sniffed.empty() && sniffed != "text/plain" && sniffed != "text/html") return sniffed;
  std::string type = MediaType(contentType);
  if (type.empty()) return "desconhecido";
  return type;
}

std::string MetaCharset(std::string_view body) {
  const std::string head = console::LowerAscii(body.substr(0, 1024));
  size_t at = 0;
  while ((at = head.find("<meta", at)) != std::string::npos) {
    const size_t end = head.find('>', at);
    // A tag that is not closed within the first 1024 bytes is read as far as they go.
    const std::string_view tag = std::string_view(head).substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::string charset = CharsetParameter(tag);
    if (!charset.empty()) return charset;
    at += 5;
  }
  return "";
}

// Returns the text with the name of the charset used. A byte order mark outranks any declaration
// and is cut off before converting; if a UTF-16 conversion fails, the search goes on with the
// declared charsets.
DecodedBody DecodeBody(std::string_view body, std::string_view contentType, bool html) {
  if (StartsWith(body, "\xef\xbb\xbf")) return {RepairUtf8(body.substr(3)), "utf-8"};
  if (StartsWith(body, "\xff\xfe")) {
    if (auto text = platform::CharsetToUtf8(body.substr(2), "UTF-16LE")) return {*text, "utf-16le"};
  }
  if (StartsWith(body, "\xfe\xff")) {
    if (auto text = platform::CharsetToUtf8(body.substr(2), "UTF-16BE")) return {*text, "utf-16be"};
  }
  for (const std::string& charset : {CharsetParameter(contentType), html ? MetaCharset(body) : std::string()}) {
    // A page that declares UTF-16 in its own bytes cannot be UTF-16 (those bytes were readable).
    if (charset.starts_with("utf-16")) continue;
    // The header is tried before the meta tag, and a charset that is empty or cannot be converted
    // passes to the next. Aliases are reported under one name: "latin1" comes back as
    // "windows-1252".
    if (auto text = Convert(body, charset)) {
      if (MeansUtf8(charset)) return {*text, "utf-8"};
      if (MeansWindows1252(charset)) return {*text, "windows-1252"};
      return {*text, charset};
    }
  }
  // Nothing declared: what is valid UTF-8 is taken as such, anything else is the old Western code page.
  if (FirstMalformedUtf8(body) == std::string_view::npos) return {std::string(body), "utf-8"};
  return {platform::Cp1252ToUtf8(body), "windows-1252"};
}

namespace {

// The stand-in for one non-ASCII character of a page when the code page lacks it or it shows
// nothing; nullptr when the character is converted as it is.
const char* LookAlike(std::string_view sequence) {
  // Expects one well-formed sequence. CleanedText tells the kinds of answer apart by their first
  // character: the end of the string means drop it, a blank means a space, anything else is for
  // the code page alone.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(sequence[i]); };
  if (sequence.size() == 2 && byte(0) == 0xC2 && (byte(1) < 0xA0 || byte(1) == 0xAD)) return "";  // C1, soft hyphen
  if (sequence.size() != 3) return nullptr;
  // Puts the code point together from three bytes: E2 80 8B gives 0x2000 + 0x0B = 0x200B, the zero
  // width space, which is dropped below.
  const unsigned code = (byte(0) & 0x0Fu) << 12 | (byte(1) & 0x3Fu) << 6 | (byte(2) & 0x3Fu);
  if ((code >= 0x200B && code <= 0x200F) || code == 0x2060 || code == 0xFEFF) return "";
  if ((code >= 0x2000 && code <= 0x200A) || code == 0x202F || code == 0x205F || code == 0x3000) return " ";
  // The en and em dashes, U+2013 and U+2014, stay out of this range because Windows-1252 has them.
  if ((code >= 0x2010 && code <= 0x2012) || code == 0x2212) return "-";
  if (code == 0x2192) return "->";
  return nullptr;
}

char AsciiShown(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b < 0x20 && c != '\t' && c != '\n' && c != '\r') || b == 0x7F ? ' ' : c;
}

// Page text well-formed as UTF-8, invisible characters dropped, control characters and wide
// spaces blanks; forCodePage: the other look-alikes Windows-1252 lacks put in too, and a no-break
// space kept (it is the code page's own), else a no-break space is a blank and letters stay.
std::string CleanedText(std::string_view utf8, bool forCodePage) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      out += AsciiShown(utf8[i++]);
      continue;
    }
    const size_t length = SequenceLength(utf8, i);
    // Moves on by a single byte, so each bad byte gives its own question mark and a good character
    // right after it is kept.
    if (length == 0) {  // not UTF-8 after all
      out += '?';
      ++i;
      continue;
    }
    const std::string_view sequence = utf8.substr(i, length);
    const char* shown = LookAlike(sequence);
    // LookAlike has no answer for a no-break space, so with forCodePage it falls through to the
    // last branch and is kept.
    if (!forCodePage && sequence == "\xc2\xa0") {
      out += ' ';
    } else if (shown && (forCodePage || *shown == '\0' || *shown == ' ')) {
      out += shown;
    } else {
      out.append(sequence);
    }
    i += length;
  }
  return out;
}

}  // namespace

std::string PageText(std::string_view utf8) { return platform::Utf8ToCp1252(CleanedText(utf8, true)); }

std::string PageTextUtf8(std::string_view utf8) { return CleanedText(utf8, false); }

size_t CodePoints(std::string_view utf8) {
  // Bytes that are not continuation bytes (10xxxxxx), eight at a time.
  size_t count = 0;
  size_t i = 0;
  for (; i + 8 <= utf8.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, utf8.data() + i, 8);
    // Shifting brings bit 6 of each byte under bit 7, so a top bit survives where bit 7 is set and
    // bit 6 clear: 0xA9 counts as a continuation byte, 0xC3 does not. "é" (C3 A9) thus adds one.
    // Bits carried between bytes land on bit 0 and are masked away.
    const uint64_t continuation = word & ~(word << 1) & 0x8080808080808080ull;
    count += 8 - static_cast<size_t>(__builtin_popcountll(continuation));
  }
  for (; i < utf8.size(); ++i) count += (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
  return count;
}

// Returns the offset of the first bad byte sequence, or npos when the text is well-formed, as
// empty text is.
size_t FirstMalformedUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    // Runs of ASCII, the bulk of a page, eight bytes at a time.
    while (i + 8 <= text.size()) {
      uint64_t word;
      std::memcpy(&word, text.data() + i, 8);
      // A byte above 0x7F is somewhere in these eight; the code below steps to it one character at
      // a time.
      if (word & 0x8080808080808080ull) break;
      i += 8;
    }
    if (i >= text.size()) break;
    const size_t len = SequenceLength(text, i);
    if (len == 0) return i;
    i += len;
  }
  return std::string_view::npos;
}

std::string RepairUtf8(std::string_view text) {
  size_t i = FirstMalformedUtf8(text);
  if (i == std::string_view::npos) return std::string(text);
  std::string out(text.substr(0, i));
  out.reserve(text.size());
  while (i < text.size()) {
    const size_t len = SequenceLength(text, i);
    if (len == 0) {
      out += '?';
      ++i;
    } else {
      out.append(text.substr(i, len));
      i += len;
    }
  }
  return out;
}

}  // namespace navelo
