// Page layout: libxml2's HTML parser gives the tree; a walk over it gathers blocks of text
// with their links, and the blocks are wrapped into rows of at most 80 characters.
#include "navelo/document.h"

#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>
#include <libxml/uri.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "navelo/page_text.h"

namespace navelo {
namespace {


struct LinkRange {
  size_t start = 0;
  size_t end = 0;
  int link = 0;
};

struct RawBlock {
  BlockKind kind = BlockKind::kParagraph;
  int level = 0;
  int group = 0;  // the list or table a list item or table row belongs to
  std::string text;
  std::vector<LinkRange> links;
};

// The Windows-1252 byte of each character at U+0080 and above that the code page holds
// outside U+00A0 ... U+00FF.
struct HighCharacter {
  char32_t code;
  char byte;
};
constexpr HighCharacter kHighCharacters[] = {
    {0x0152, '\x8c'}, {0x0153, '\x9c'}, {0x0160, '\x8a'}, {0x0161, '\x9a'}, {0x0178, '\x9f'}, {0x017D, '\x8e'},
    {0x017E, '\x9e'}, {0x0192, '\x83'}, {0x02C6, '\x88'}, {0x02DC, '\x98'}, {0x2013, '\x96'}, {0x2014, '\x97'},
    {0x2018, '\x91'}, {0x2019, '\x92'}, {0x201A, '\x82'}, {0x201C, '\x93'}, {0x201D, '\x94'}, {0x201E, '\x84'},
    {0x2020, '\x86'}, {0x2021, '\x87'}, {0x2022, '\x95'}, {0x2026, '\x85'}, {0x2030, '\x89'}, {0x2039, '\x8b'},
    {0x203A, '\x9b'}, {0x20AC, '\x80'}, {0x2122, '\x99'}};

// Text of the page (UTF-8, malformed sequences as "?") in the program's Windows-1252. Invisible
// characters go, the look-alikes the code page lacks become what they stand for (wide spaces a
// blank, hyphens and the minus sign "-", the arrow "->"), control characters a blank, and any
// other character "?". One pass, no converter: pages are large and their text nodes many.
std::string ToCodePage(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  const size_t n = utf8.size();
  for (size_t i = 0; i < n;) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out += (b < 0x20 && b != '\t' && b != '\n' && b != '\r') || b == 0x7F ? ' ' : static_cast<char>(b);
      ++i;
      continue;
    }
    size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    char32_t code = length == 4 ? b & 0x07 : length == 3 ? b & 0x0F : b & 0x1F;
    bool valid = length > 1 && i + length <= n;
    for (size_t k = 1; valid && k < length; ++k) {
      const auto c = static_cast<unsigned char>(utf8[i + k]);
      valid = (c & 0xC0) == 0x80;
      code = (code << 6) | (c & 0x3F);
    }
    if (!valid) {
      out += '?';
      ++i;
      continue;
    }
    i += length;
    if (code >= 0xA0 && code <= 0xFF) {
      if (code != 0xAD) out += static_cast<char>(code);  // the soft hyphen shows nothing
      continue;
    }
    if (code < 0xA0) continue;  // C1 control characters
    if ((code >= 0x200B && code <= 0x200F) || code == 0x2060 || code == 0xFEFF) continue;
    if ((code >= 0x2000 && code <= 0x200A) || code == 0x202F || code == 0x205F || code == 0x3000) {
      out += ' ';
      continue;
    }
    if ((code >= 0x2010 && code <= 0x2012) || code == 0x2212) {
      out += '-';
      continue;
    }
    if (code == 0x2192) {
      out += "->";
      continue;
    }
    char byte = '?';
    for (const HighCharacter& high : kHighCharacters) {
      if (high.code == code) byte = high.byte;
    }
    out += byte;
  }
  return out;
}

std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return text;
}

std::string WithoutBlanks(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

bool Named(const char* name, std::initializer_list<const char*> names) {
  for (const char* n : names) {
    if (std::strcmp(name, n) == 0) return true;
  }
  return false;
}

// Elements that show nothing a reader wants: code, styles, the site's navigation, embedded
// objects, form fields that hold no readable text.
bool LeftOut(const char* name) {
  return Named(name, {"script", "style", "template", "nav", "iframe", "object", "embed", "svg", "canvas", "select",
                      "textarea", "datalist", "audio", "video", "map", "frameset", "noembed", "noframes"});
}

// An attribute of a start tag (name and value pairs, a value may be missing); nullptr when absent.
const xmlChar* const* FindAttribute(const xmlChar** attributes, const char* name) {
  if (!attributes) return nullptr;
  for (const xmlChar** a = attributes; *a; a += 2) {
    if (std::strcmp(reinterpret_cast<const char*>(*a), name) == 0) return a;
  }
  return nullptr;
}

bool HasAttribute(const xmlChar** attributes, const char* name) { return FindAttribute(attributes, name) != nullptr; }

std::string Attribute(const xmlChar** attributes, const char* name) {
  const xmlChar* const* found = FindAttribute(attributes, name);
  if (!found || !found[1]) return {};
  return reinterpret_cast<const char*>(found[1]);
}

bool Hidden(const xmlChar** attributes, const char* name) {
  if (std::strcmp(name, "input") == 0) return true;  // a field: its value is not the page's text
  if (!attributes) return false;
  if (HasAttribute(attributes, "hidden")) return true;
  if (LowerAscii(Attribute(attributes, "aria-hidden")) == "true") return true;
  if (!HasAttribute(attributes, "style")) return false;
  const std::string style = WithoutBlanks(LowerAscii(Attribute(attributes, "style")));
  return style.find("display:none") != std::string::npos || style.find("visibility:hidden") != std::string::npos;
}

bool StartsBlock(const char* name) {
  return Named(name, {"p",       "div",  "section", "article",  "main",   "header", "footer",  "aside", "blockquote",
                      "address", "figure", "figcaption", "form", "fieldset", "legend", "dl", "dt", "dd", "center",
                      "ul", "ol", "menu", "table", "caption", "hr", "details", "summary", "body", "html",
                      "tbody", "thead", "tfoot", "noscript", "h7"});
}

std::string PercentEncodeUnsafe(std::string_view href) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : href) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '`' || c == '{' || c == '}' || c == '|' ||
        c == '^') {
      if (c == '\n' || c == '\r' || c == '\t') continue;  // browsers drop these from addresses
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

// The page as libxml2's HTML parser reports it, element by element (no tree is built: pages
// are large): blocks of text with their links, the title, the anchors.
class Walker {
 public:
  explicit Walker(std::string base) : base_(std::move(base)) {}

  void Start(const char* name, const xmlChar** attributes) {
    if (skipping_ > 0 || LeftOut(name) || Hidden(attributes, name)) {
      ++skipping_;
      frames_.push_back(kSkip);
      return;
    }
    if (std::strcmp(name, "head") == 0) {
      ++head_;
      frames_.push_back(kHead);
      return;
    }
    if (std::strcmp(name, "title") == 0) {
      frames_.push_back(kTitle);
      ++inTitle_;
      return;
    }
    if (std::strcmp(name, "base") == 0) {
      const std::string href = Attribute(attributes, "href");
      if (!href.empty()) {
        const std::string resolved = ResolveAddress(href, base_);
        if (!resolved.empty()) base_ = resolved;
      }
      frames_.push_back(kInline);
      return;
    }
    if (head_ > 0) {  // the rest of the head (meta, link) shows nothing
      frames_.push_back(kInline);
      return;
    }
    for (const char* key : {"id", "name"}) {
      if (!attributes) break;
      const std::string anchor = Attribute(attributes, key);
      if (!anchor.empty() && !anchorBlocks.contains(anchor)) pendingAnchors_.push_back(anchor);
    }

    if (name[0] == 'h' && name[1] >= '1' && name[1] <= '6' && name[2] == '\0') {
      StartBlock(BlockKind::kHeading, name[1] - '0');
      frames_.push_back(kHeading);
    } else if (std::strcmp(name, "li") == 0) {
      StartBlock(BlockKind::kListItem, 0);
      if (!listCounters_.empty() && listCounters_.back() > 0) {
        current_.text = std::to_string(listCounters_.back()++) + ". ";
      } else {
        current_.text = "\x95 ";  // a bullet
      }
      prefixLength_ = current_.text.size();
      frames_.push_back(kBlock);
    } else if (std::strcmp(name, "ul") == 0 || std::strcmp(name, "ol") == 0 || std::strcmp(name, "menu") == 0) {
      EndBlock();
      int start = 0;
      if (name[0] == 'o') {
        start = 1;
        const std::string first = Attribute(attributes, "start");
        if (!first.empty()) start = std::clamp(std::atoi(first.c_str()), 1, 1000000);
      }
      listCounters_.push_back(start);
      groups_.push_back(++groupCount_);
      frames_.push_back(kList);
    } else if (std::strcmp(name, "table") == 0) {
      EndBlock();
      groups_.push_back(++groupCount_);
      frames_.push_back(kTable);
    } else if (std::strcmp(name, "tr") == 0) {
      StartBlock(BlockKind::kTableRow, 0);
      ++tableRow_;
      frames_.push_back(kRow);
    } else if (std::strcmp(name, "td") == 0 || std::strcmp(name, "th") == 0) {
      if (current_.kind == BlockKind::kTableRow && current_.text.size() > 0) {
        TrimTrailingBlanks();
        current_.text += " | ";
        pendingSpace_ = false;
      }
      frames_.push_back(kInline);
    } else if (std::strcmp(name, "pre") == 0 || std::strcmp(name, "listing") == 0 || std::strcmp(name, "xmp") == 0) {
      StartBlock(BlockKind::kPreformatted, 0);
      ++preformatted_;
      frames_.push_back(kPre);
    } else if (std::strcmp(name, "br") == 0) {
      TrimTrailingBlanks();
      current_.text += '\n';
      pendingSpace_ = false;
      frames_.push_back(kInline);
    } else if (std::strcmp(name, "img") == 0 || std::strcmp(name, "area") == 0) {
      const std::string alt = ToCodePage(Attribute(attributes, "alt"));
      if (!alt.empty()) {
        pendingSpace_ = true;
        AppendText(alt);
        pendingSpace_ = true;
      }
      frames_.push_back(kInline);
    } else if (std::strcmp(name, "a") == 0 && HasAttribute(attributes, "href") && link_ < 0) {
      const std::string address = ResolveAddress(Attribute(attributes, "href"), base_);
      if (address.empty()) {
        frames_.push_back(kInline);
        return;
      }
      link_ = static_cast<int>(links.size());
      links.push_back(Link{"", address, -1, 1});
      linkStart_ = std::string::npos;
      frames_.push_back(kLink);
    } else if (StartsBlock(name)) {
      if (tableRow_ > 0 && current_.kind == BlockKind::kTableRow) {
        pendingSpace_ = true;  // a cell's paragraphs stay in its row
        frames_.push_back(kBlockInRow);
        return;
      }
      // A list item's first paragraph is the item itself.
      if (current_.text.size() > prefixLength_) EndBlock();
      frames_.push_back(kBlock);
    } else {
      frames_.push_back(kInline);
    }
  }

  void End() {
    if (frames_.empty()) return;
    const Frame frame = frames_.back();
    frames_.pop_back();
    switch (frame) {
      case kSkip: --skipping_; break;
      case kHead: --head_; break;
      case kTitle:
        --inTitle_;
        if (title.empty()) title = Collapsed(ToCodePage(titleSource_));
        titleSource_.clear();
        break;
      case kHeading:
        if (firstHeading.empty()) firstHeading = current_.text;
        EndBlock();
        break;
      case kList:
        groups_.pop_back();
        listCounters_.pop_back();
        EndBlock();
        break;
      case kTable:
        groups_.pop_back();
        EndBlock();
        break;
      case kRow:
        --tableRow_;
        EndBlock();
        break;
      case kPre:
        --preformatted_;
        EndBlock();
        break;
      case kLink:
        // A link that went on into another block was closed when its first block ended and
        // keeps what that block holds; one without text is dropped at layout.
        CloseLink(current_);
        link_ = -1;
        linkStart_ = std::string::npos;
        break;
      case kBlockInRow: pendingSpace_ = true; break;
      case kBlock: EndBlock(); break;
      case kInline: break;
    }
  }

  void Characters(const char* text, int length) {
    if (skipping_ > 0 || length <= 0) return;
    if (inTitle_ > 0) {
      titleSource_.append(text, static_cast<size_t>(length));
      return;
    }
    if (head_ > 0) return;
    AppendText(ToCodePage(std::string_view(text, static_cast<size_t>(length))));
  }

  void Finish() {
    while (!frames_.empty()) End();
    EndBlock();
  }

  std::string title;
  std::string firstHeading;
  std::vector<RawBlock> blocks;
  std::vector<Link> links;
  std::map<std::string, int> anchorBlocks;

 private:
  enum Frame { kSkip, kHead, kTitle, kHeading, kList, kTable, kRow, kPre, kLink, kBlockInRow, kBlock, kInline };

  static std::string Collapsed(const std::string& text) {
    std::string out;
    bool space = false;
    for (char c : text) {
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\xa0') {
        space = !out.empty();
      } else {
        if (space) out += ' ';
        space = false;
        out += c;
      }
    }
    return out;
  }

  void StartBlock(BlockKind kind, int level) {
    EndBlock();
    current_.kind = kind;
    current_.level = level;
    current_.group = groups_.empty() ? 0 : groups_.back();
  }

  void TrimTrailingBlanks() {
    while (current_.text.size() > prefixLength_ && current_.text.back() == ' ') current_.text.pop_back();
  }

  void CloseLink(RawBlock& block) {
    if (link_ < 0 || linkStart_ == std::string::npos) return;
    size_t end = block.text.size();
    while (end > linkStart_ && (block.text[end - 1] == ' ' || block.text[end - 1] == '\n')) --end;
    if (end > linkStart_) {
      block.links.push_back({linkStart_, end, link_});
      std::string text = block.text.substr(linkStart_, end - linkStart_);
      std::replace(text.begin(), text.end(), '\n', ' ');
      links[static_cast<size_t>(link_)].text = text;
    }
  }

  void EndBlock() {
    if (link_ >= 0 && linkStart_ != std::string::npos) {
      CloseLink(current_);
      linkStart_ = std::string::npos;
      link_ = -1;  // the rest of the link's text is plain text of the next block
    }
    std::string& text = current_.text;
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
    const bool empty = text.size() <= prefixLength_;
    if (!empty) {
      for (const std::string& anchor : pendingAnchors_) anchorBlocks.emplace(anchor, static_cast<int>(blocks.size()));
      pendingAnchors_.clear();
      for (LinkRange& range : current_.links) range.end = std::min(range.end, text.size());
      blocks.push_back(std::move(current_));
    }
    current_ = RawBlock{};
    prefixLength_ = 0;
    pendingSpace_ = false;
  }

  void AppendText(const std::string& text) {
    std::string& out = current_.text;
    if (preformatted_ > 0) {
      for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n' && out.empty()) continue;  // the line break that opens a <pre>
        if (c == '\t') {
          const size_t lineStart = out.rfind('\n') == std::string::npos ? 0 : out.rfind('\n') + 1;
          const size_t column = out.size() - lineStart;
          out.append(8 - column % 8, ' ');
          continue;
        }
        if (c != '\n') MarkLinkStart();
        out += c == '\xa0' ? ' ' : c;
      }
      return;
    }
    for (char c : text) {
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
        pendingSpace_ = true;
        continue;
      }
      if (pendingSpace_ && out.size() > prefixLength_ && out.back() != ' ' && out.back() != '\n') out += ' ';
      pendingSpace_ = false;
      MarkLinkStart();
      out += c == '\xa0' ? ' ' : c;
    }
  }

  void MarkLinkStart() {
    if (link_ >= 0 && linkStart_ == std::string::npos) linkStart_ = current_.text.size();
  }

  std::string base_;
  std::vector<Frame> frames_;
  int skipping_ = 0;
  int head_ = 0;
  int inTitle_ = 0;
  std::string titleSource_;
  RawBlock current_;
  size_t prefixLength_ = 0;
  bool pendingSpace_ = false;
  int preformatted_ = 0;
  int tableRow_ = 0;
  int link_ = -1;
  size_t linkStart_ = std::string::npos;
  std::vector<int> groups_;  // the lists and tables open around the walk
  int groupCount_ = 0;
  std::vector<int> listCounters_;  // 0 for an unordered list, else the next number
  std::vector<std::string> pendingAnchors_;
};

void OnStartElement(void* context, const xmlChar* name, const xmlChar** attributes) {
  static_cast<Walker*>(context)->Start(reinterpret_cast<const char*>(name), attributes);
}
void OnEndElement(void* context, const xmlChar*) { static_cast<Walker*>(context)->End(); }
void OnCharacters(void* context, const xmlChar* text, int length) {
  static_cast<Walker*>(context)->Characters(reinterpret_cast<const char*>(text), length);
}

struct Range {
  size_t start;
  size_t length;
};

std::vector<Range> WrapRanges(std::string_view text, bool preformatted) {
  std::vector<Range> rows;
  const size_t n = text.size();
  const size_t width = kLineWidth;
  size_t pos = 0;
  while (pos < n) {
    const size_t newline = text.find('\n', pos);
    const size_t lineEnd = newline == std::string_view::npos ? n : newline;
    if (preformatted) {
      do {
        const size_t length = std::min(width, lineEnd - pos);
        rows.push_back({pos, length});
        pos += length;
      } while (pos < lineEnd);
    } else {
      bool any = false;
      for (;;) {
        while (pos < lineEnd && text[pos] == ' ') ++pos;
        if (pos >= lineEnd) {
          if (!any) rows.push_back({lineEnd, 0});  // an empty row: two line breaks in a row
          break;
        }
        size_t cut = lineEnd;
        size_t next = lineEnd;
        if (lineEnd - pos > width) {
          if (text[pos + width] == ' ') {
            cut = pos + width;
            next = cut + 1;
          } else {
            const size_t blank = text.substr(pos, width).find_last_of(' ');
            if (blank == std::string_view::npos || blank == 0) {
              cut = pos + width;  // a word longer than a row
              next = cut;
            } else {
              cut = pos + blank;
              next = cut + 1;
            }
          }
        }
        size_t end = cut;
        while (end > pos && text[end - 1] == ' ') --end;
        rows.push_back({pos, end - pos});
        any = true;
        pos = next;
      }
    }
    pos = lineEnd + 1;
  }
  return rows;
}

// Rows of the blocks, an empty row between blocks except inside a run of list items or of
// table rows.
Document LayOut(Document document, std::vector<RawBlock>& raw, const std::map<std::string, int>& anchorBlocks) {
  for (size_t b = 0; b < raw.size(); ++b) {
    RawBlock& block = raw[b];
    if (b > 0) {
      const RawBlock& previous = raw[b - 1];
      const bool run = previous.kind == block.kind && previous.group == block.group &&
                       (block.kind == BlockKind::kListItem || block.kind == BlockKind::kTableRow);
      if (!run) document.lines.push_back(Line{});
    }
    Block laid;
    laid.kind = block.kind;
    laid.level = block.level;
    laid.firstLine = static_cast<int>(document.lines.size());
    for (const Range& row : WrapRanges(block.text, block.kind == BlockKind::kPreformatted)) {
      Line line;
      line.text = block.text.substr(row.start, row.length);
      line.block = static_cast<int>(document.blocks.size());
      for (const LinkRange& range : block.links) {
        const size_t from = std::max(range.start, row.start);
        const size_t to = std::min(range.end, row.start + row.length);
        if (from >= to) continue;
        line.links.push_back({static_cast<int>(from - row.start) + 1, static_cast<int>(to - from), range.link});
        Link& link = document.links[static_cast<size_t>(range.link)];
        if (link.line == -1) {
          link.line = static_cast<int>(document.lines.size());
          link.column = static_cast<int>(from - row.start) + 1;
        }
      }
      if (!laid.text.empty()) laid.text += ' ';
      laid.text += line.text;
      document.lines.push_back(std::move(line));
    }
    laid.lineCount = static_cast<int>(document.lines.size()) - laid.firstLine;
    document.blocks.push_back(std::move(laid));
  }
  // Links whose text never reached a row (it was all blanks) cannot be reached; drop them and renumber.
  std::vector<int> renumber(document.links.size(), -1);
  std::vector<Link> kept;
  for (size_t i = 0; i < document.links.size(); ++i) {
    if (document.links[i].line < 0) continue;
    renumber[i] = static_cast<int>(kept.size());
    kept.push_back(std::move(document.links[i]));
  }
  document.links = std::move(kept);
  for (Line& line : document.lines) {
    for (LinkSpan& span : line.links) span.link = renumber[static_cast<size_t>(span.link)];
  }
  for (const auto& [anchor, block] : anchorBlocks) {
    if (static_cast<size_t>(block) < document.blocks.size()) {
      document.anchors[anchor] = document.blocks[static_cast<size_t>(block)].firstLine;
    }
  }
  return document;
}

void InitLibxml() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

}  // namespace

std::string AddressAsUrl(std::string_view address) {
  const std::string lower = LowerAscii(std::string(address.substr(0, 8)));
  if (lower.starts_with("http://") || lower.starts_with("https://") || lower.starts_with("file:")) {
    return std::string(address);
  }
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(std::filesystem::path(std::string(address)), error);
  if (error) path = std::string(address);
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (char ch : path.lexically_normal().string()) {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || std::strchr("/-._~!$&'()*+,;=:@", ch)) {
      url += ch;
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

std::string ResolveAddress(std::string_view href, std::string_view base) {
  InitLibxml();
  std::string cleaned(href);
  // Blanks around an href mean nothing.
  while (!cleaned.empty() && static_cast<unsigned char>(cleaned.back()) <= ' ') cleaned.pop_back();
  size_t first = 0;
  while (first < cleaned.size() && static_cast<unsigned char>(cleaned[first]) <= ' ') ++first;
  cleaned = PercentEncodeUnsafe(std::string_view(cleaned).substr(first));
  const std::string baseUrl = AddressAsUrl(base);
  xmlChar* built = xmlBuildURI(reinterpret_cast<const xmlChar*>(cleaned.c_str()),
                               reinterpret_cast<const xmlChar*>(baseUrl.c_str()));
  if (!built) return {};
  std::string out(reinterpret_cast<const char*>(built));
  xmlFree(built);
  // A link to the start of a directory of the site ("http://host") is the host's root page.
  const size_t scheme = out.find("://");
  if (scheme != std::string::npos && out.find('/', scheme + 3) == std::string::npos &&
      out.find_first_of("?#", scheme + 3) == std::string::npos) {
    out += '/';
  }
  return out;
}

std::vector<std::string> WrapText(std::string_view text) {
  std::vector<std::string> rows;
  for (const Range& row : WrapRanges(text, false)) rows.emplace_back(text.substr(row.start, row.length));
  return rows;
}

Document ParseHtmlPage(std::string_view utf8, std::string_view address) {
  InitLibxml();
  Document document;
  document.address = std::string(address);
  const std::string base = AddressAsUrl(address);
  // libxml2 stops at malformed UTF-8: such a text is repaired first (a decoded page never is).
  std::string repaired;
  std::string_view source = utf8;
  if (FirstMalformedUtf8(utf8) != std::string_view::npos) {
    repaired = RepairUtf8(utf8);
    source = repaired;
  }
  Walker walker(base);
  htmlParserCtxtPtr parser =
      htmlCreateMemoryParserCtxt(source.data(), static_cast<int>(std::min<size_t>(source.size(), 0x7fffffff)));
  if (parser) {
    htmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    handler.startElement = OnStartElement;
    handler.endElement = OnEndElement;
    handler.characters = OnCharacters;
    handler.cdataBlock = OnCharacters;
    handler.ignorableWhitespace = OnCharacters;  // blanks between inline elements separate words
    std::memcpy(parser->sax, &handler, sizeof handler);
    parser->userData = &walker;
    htmlCtxtUseOptions(parser, HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                                   HTML_PARSE_IGNORE_ENC);
    xmlSwitchEncoding(parser, XML_CHAR_ENCODING_UTF8);
    htmlParseDocument(parser);
    if (parser->myDoc) xmlFreeDoc(parser->myDoc);
    htmlFreeParserCtxt(parser);
  }
  walker.Finish();
  document.title = !walker.title.empty() ? walker.title : walker.firstHeading;
  document.links = std::move(walker.links);
  return LayOut(std::move(document), walker.blocks, walker.anchorBlocks);
}

Document PlainTextDocument(std::string_view utf8, std::string_view address) {
  std::vector<RawBlock> blocks;
  const std::string text = ToCodePage(utf8);
  RawBlock current;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string row = text.substr(pos, end - pos);
    if (!row.empty() && row.back() == '\r') row.pop_back();
    const bool blank = row.find_first_not_of(" \t\f") == std::string::npos;
    if (blank) {
      if (!current.text.empty()) blocks.push_back(std::move(current));
      current = RawBlock{};
    } else {
      if (!current.text.empty()) current.text += '\n';
      for (char c : row) current.text += c == '\t' ? ' ' : c;
    }
    pos = end + 1;
  }
  if (!current.text.empty()) blocks.push_back(std::move(current));
  Document document;
  document.address = std::string(address);
  const size_t slash = document.address.find_last_of('/');
  document.title = slash == std::string::npos ? document.address : document.address.substr(slash + 1);
  return LayOut(std::move(document), blocks, {});
}

Document MessageDocument(std::string_view title, const std::vector<std::string>& paragraphs) {
  std::vector<RawBlock> blocks;
  for (const std::string& paragraph : paragraphs) {
    RawBlock block;
    block.text = paragraph;
    blocks.push_back(std::move(block));
  }
  Document document;
  document.title = std::string(title);
  return LayOut(std::move(document), blocks, {});
}

}  // namespace navelo
