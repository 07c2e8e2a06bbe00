// A page laid out for reading: its title, and its text as rows of at most 80 characters, made
// of blocks (headings with their level, paragraphs, list items, table rows, preformatted text)
// with the links that stand inside them. All text is Windows-1252.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace navelo {

constexpr int kLineWidth = 80;

enum class BlockKind { kParagraph, kHeading, kListItem, kTableRow, kPreformatted };

struct Link {
  std::string text;
  std::string address;  // absolute
  int line = 0;         // row of its first character, 0-based
  int column = 1;       // column of its first character, 1-based
};

// A link's part on one row: columns column ... column + length - 1.
struct LinkSpan {
  int column = 1;
  int length = 0;
  int link = 0;  // index into Document::links
};

struct Line {
  std::string text;  // at most kLineWidth characters
  int block = -1;    // -1 for the empty rows between blocks
  std::vector<LinkSpan> links;
};

struct Block {
  BlockKind kind = BlockKind::kParagraph;
  int level = 0;  // 1 ... 6 for headings
  int firstLine = 0;
  int lineCount = 0;
  std::string text;  // the whole block, rows joined
};

struct Document {
  std::string title;
  std::string address;  // where the page came from (a URL or a local file path)
  std::vector<Line> lines;
  std::vector<Block> blocks;
  std::vector<Link> links;
  std::map<std::string, int> anchors;  // id or name of an element -> the row it begins on
};

// A page from its UTF-8 source. address is where it came from (the base of relative links;
// a local file path is taken as a file: URL).
Document ParseHtmlPage(std::string_view utf8, std::string_view address);
// A plain-text document: paragraphs at empty lines, wrapped like a page's.
Document PlainTextDocument(std::string_view utf8, std::string_view address);
// A document of the given paragraphs (messages, help), Windows-1252.
Document MessageDocument(std::string_view title, const std::vector<std::string>& paragraphs);

// The address a link's href leads to from a page at base: absolute, fragment kept. Empty
// when it cannot be made one.
std::string ResolveAddress(std::string_view href, std::string_view base);
// A local path as a file: URL ("/tmp/a b.html" -> "file:///tmp/a%20b.html"); other text unchanged.
std::string AddressAsUrl(std::string_view address);

// The rows a text is wrapped in: cut after the last blank within kLineWidth characters
// (the blank dropped), a longer word cut at kLineWidth; "\n" forces a new row.
std::vector<std::string> WrapText(std::string_view text);

}  // namespace navelo
