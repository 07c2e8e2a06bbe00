// A page from its text: walked, its article found, laid out; and the documents made of plain
// text and of messages.
#include "navelo/document.h"

#include <algorithm>

#include "navelo/article.h"
#include "navelo/decode.h"
#include "navelo/walk.h"
#include "net/http.h"

namespace navelo {
namespace {

// A page that shows less text than this and runs scripts is drawn by them.
constexpr size_t kScriptPageText = 100;
// A page whose <noscript> asks for JavaScript, with less text than this, is drawn by scripts.
constexpr size_t kNoscriptPageText = 300;

const char kNeedsScript[] =
    "Esta p\xe1gina precisa de JavaScript, que o Navelo n\xe3o executa. Tecle Ctrl+Enter para abri-la no navegador.";

// Links whose text never reached a block cannot be reached: dropped, the rest renumbered.
void DropUnreachableLinks(WalkedPage& page) {
  std::vector<int> renumber(page.links.size(), -1);
  for (const SourceBlock& block : page.blocks) {
    for (const LinkRange& range : block.links) renumber[static_cast<size_t>(range.link)] = 0;
  }
  std::vector<Link> kept;
  for (size_t i = 0; i < page.links.size(); ++i) {
    if (renumber[i] < 0) continue;
    renumber[i] = static_cast<int>(kept.size());
    kept.push_back(std::move(page.links[i]));
  }
  page.links = std::move(kept);
  for (SourceBlock& block : page.blocks) {
    for (LinkRange& range : block.links) range.link = renumber[static_cast<size_t>(range.link)];
  }
}

bool DrawnByScript(const WalkedPage& page) {
  return (page.scripts > 0 && page.shownCharacters < kScriptPageText) ||
         (page.noscriptNamesScript && page.shownCharacters < kNoscriptPageText);
}

// Blank-free text of a field's one-line view: line breaks as blanks.
std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

}  // namespace

std::string FieldShownText(const Field& field) {
  const bool namedHere = !field.label.empty() && !field.labelShown;
  switch (field.kind) {
    case FieldKind::kHidden: return {};
    case FieldKind::kText:
    case FieldKind::kPassword:
    case FieldKind::kTextArea: {
      std::string value = field.kind == FieldKind::kPassword ? std::string(field.text.size(), '*') : OneLine(field.text);
      if (namedHere) return "[" + field.label + ": " + value + "]";
      return "[" + (value.empty() ? std::string(6, ' ') : value) + "]";
    }
    case FieldKind::kCheckbox:
    case FieldKind::kRadio: {
      std::string box = field.kind == FieldKind::kCheckbox ? (field.checked ? "[x]" : "[ ]") : (field.checked ? "(o)" : "( )");
      return namedHere ? box + " " + field.label : box;
    }
    case FieldKind::kSelect: {
      std::string chosen;
      if (field.selected >= 0 && static_cast<size_t>(field.selected) < field.options.size()) {
        chosen = field.options[static_cast<size_t>(field.selected)].text;
      }
      return "[" + (namedHere ? field.label + ": " : std::string()) + chosen + " v]";
    }
    case FieldKind::kButton: return "[" + field.label + "]";
  }
  return {};
}

bool RowInArticle(const Document& document, int row) {
  const int count = static_cast<int>(document.lines.size());
  if (row < 0 || row >= count) return false;
  const auto inArticle = [&](int r) {
    const int block = document.lines[static_cast<size_t>(r)].block;
    return block >= 0 && document.blocks[static_cast<size_t>(block)].inArticle;
  };
  if (document.lines[static_cast<size_t>(row)].block >= 0) return inArticle(row);
  return row > 0 && row + 1 < count && inArticle(row - 1) && inArticle(row + 1);
}

int NextReadingRow(const Document& document, int row, bool articleOnly) {
  int next = row + 1;
  if (next >= static_cast<int>(document.lines.size())) return -1;
  if (!articleOnly || document.articleStart < 0 || row < document.articleStart || row > document.articleEnd) return next;
  while (next <= document.articleEnd && !RowInArticle(document, next)) ++next;
  return next > document.articleEnd ? -1 : next;
}

int OpeningRow(const Document& document, bool articleOnly) {
  if (document.lines.empty()) return -1;
  return articleOnly && document.articleStart >= 0 ? document.articleStart : 0;
}

int RowOfFragment(const Document& document, std::string_view address) {
  const size_t hash = address.find('#');
  if (hash == std::string_view::npos || hash + 1 == address.size()) return -1;
  const auto found = document.anchors.find(net::PercentDecode(address.substr(hash + 1)));
  return found == document.anchors.end() ? -1 : found->second;
}

std::string PageTitle(const Document& document) {
  return document.title.empty() ? "P\xe1gina sem t\xedtulo" : document.title;
}

Document ParseHtmlPage(std::string_view utf8, std::string_view address, std::string_view charset, bool scriptsRun) {
  Document document;
  document.address = std::string(address);
  document.charset = std::string(charset);
  // libxml2 stops at malformed UTF-8: such a text is repaired first (a decoded page never is).
  std::string repaired;
  std::string_view source = utf8;
  if (FirstMalformedUtf8(utf8) != std::string_view::npos) {
    repaired = RepairUtf8(utf8);
    source = repaired;
  }
  WalkedPage page = WalkPage(source, AddressAsUrl(address));
  const ArticleBounds article = FindArticle(page);
  DropUnreachableLinks(page);
  document.title = !page.title.empty() ? page.title : page.firstHeading;
  document.source = std::move(page.blocks);
  document.anchorBlocks = std::move(page.anchorBlocks);
  document.articleFirstBlock = article.first;
  document.articleLastBlock = article.last;
  document.fromEngine = scriptsRun;
  if (!scriptsRun && DrawnByScript(page)) {
    // Told first; what the page shows without scripts (its <noscript>) is read after it.
    document.needsScript = true;
    SourceBlock notice;
    notice.text = kNeedsScript;
    document.source.insert(document.source.begin(), std::move(notice));
    for (auto& [anchor, block] : document.anchorBlocks) ++block;
    document.articleFirstBlock = document.articleLastBlock = -1;
  }
  document.links = std::move(page.links);
  document.fields = std::move(page.fields);
  document.forms = std::move(page.forms);
  LayOut(document);
  return document;
}

Document PlainTextDocument(std::string_view utf8, std::string_view address) {
  Document document;
  const std::string text = PageText(utf8);
  SourceBlock current;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string row = text.substr(pos, end - pos);
    if (!row.empty() && row.back() == '\r') row.pop_back();
    const bool blank = row.find_first_not_of(" \t\f") == std::string::npos;
    if (blank) {
      if (!current.text.empty()) document.source.push_back(std::move(current));
      current = SourceBlock{};
    } else {
      if (!current.text.empty()) current.text += '\n';
      for (char c : row) current.text += c == '\t' ? ' ' : c;
    }
    pos = end + 1;
  }
  if (!current.text.empty()) document.source.push_back(std::move(current));
  document.address = std::string(address);
  const size_t slash = document.address.find_last_of('/');
  document.title = slash == std::string::npos ? document.address : document.address.substr(slash + 1);
  LayOut(document);
  return document;
}

Document MessageDocument(std::string_view title, const std::vector<std::string>& paragraphs) {
  Document document;
  for (const std::string& paragraph : paragraphs) {
    SourceBlock block;
    block.text = paragraph;
    document.source.push_back(std::move(block));
  }
  document.title = std::string(title);
  LayOut(document);
  return document;
}

}  // namespace navelo
