// The first stage of reading a page: what a fetched body is (a page, plain text, or something
// to hand to another program), how its bytes become UTF-8 text (byte-order mark, the
// Content-Type's charset, a <meta> charset near the start, or a guess between UTF-8 and
// Windows-1252), and how the page's text becomes the program's Windows-1252.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace navelo {

enum class BodyKind { kHtml, kText, kOther };

// The media type of a Content-Type value, lower case, without parameters ("text/html").
std::string MediaType(std::string_view contentType);
// The charset parameter of a Content-Type value, lower case, unquoted; empty when absent.
std::string CharsetParameter(std::string_view contentType);

// The kind of a body from its Content-Type (empty when unknown) and, when that says nothing
// useful, from its first bytes (file names of local pages: their extension first).
BodyKind KindOfBody(std::string_view contentType, std::string_view fileName, std::string_view body);
// A type the user can be told: the media type, or what the first bytes show ("application/pdf",
// "image/png"); "desconhecido" when nothing tells.
std::string DescribeType(std::string_view contentType, std::string_view body);

// The charset a <meta> element in the first 1024 bytes declares, lower case; empty when none.
std::string MetaCharset(std::string_view body);

struct DecodedBody {
  std::string text;     // UTF-8, malformed sequences as "?"
  std::string charset;  // what the bytes were read as: "utf-8", "windows-1252", "utf-16le", ...
};
// The body as UTF-8. contentType may be empty.
DecodedBody DecodeBody(std::string_view body, std::string_view contentType, bool html);

// Text of a page (well-formed UTF-8) in the program's Windows-1252: invisible characters go, the
// look-alikes the code page lacks become what they stand for (wide spaces a blank, hyphens and
// the minus sign "-", the arrow "->"), control characters a blank, any other character "?".
std::string PageText(std::string_view utf8);

// Text of a page (well-formed UTF-8) as navelo holds it, still UTF-8 with every letter kept:
// invisible characters go, wide and no-break spaces become a blank, control characters a blank.
std::string PageTextUtf8(std::string_view utf8);
// Characters of well-formed UTF-8 text (its columns on a row).
size_t CodePoints(std::string_view utf8);

// Whether text starts with prefix, A-Z taken as a-z (prefix is lower case: "http://").
// The one table of charset labels: those that mean Windows-1252 on the web (Latin-1 and
// ASCII among them), and those that mean UTF-8; the label in lower case.
bool MeansWindows1252(const std::string& charset);
bool MeansUtf8(const std::string& charset);

bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// Malformed UTF-8 sequences replaced by "?".
std::string RepairUtf8(std::string_view text);
// Where the first malformed UTF-8 sequence begins; npos when there is none.
size_t FirstMalformedUtf8(std::string_view text);

}  // namespace navelo
