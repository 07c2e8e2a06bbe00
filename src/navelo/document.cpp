// The documents made of plain text and of messages, and what every document answers: its
// rows of the article, where reading goes, its title, its Windows-1252 form for the console.
#include "navelo/document.h"

#include <algorithm>

#include "navelo/decode.h"
#include "net/http.h"
#include "platform/text_encoding.h"
#include "ui/messages.h"

namespace navelo {
namespace {

// Blank-free text of a field's one-line view: line breaks as blanks.
std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

}  // namespace

// The result depends on the field's present state alone, so a changed value shows on the page only
// after the block is laid out again.
std::string FieldShownText(const Field& field) {
  // A label the page already prints is left out here: a ticked box is "[x]" beside its own label,
  // but "[x] Aceito" when nothing else names it. Buttons ignore this and show their label in every
  // case.
  const bool namedHere = !field.label.empty() && !field.labelShown;
  switch (field.kind) {
    case FieldKind::kHidden: return {};
    case FieldKind::kText:
    case FieldKind::kPassword:
    case FieldKind::kTextArea: {
      // The typed text is Windows-1252, one byte a character, so a password of 5 letters gives 5
      // asterisks. Line breaks must go, as each would start a new row inside the brackets.
      std::string value = field.kind == FieldKind::kPassword ? std::string(field.text.size(), '*') : OneLine(field.text);
      if (namedHere) return "[" + field.label + ": " + value + "]";
      // An empty field with no name still takes eight columns, brackets included, so there is
      // something to find on the row.
      return "[" + (value.empty() ? std::string(6, ' ') : value) + "]";
    }
    case FieldKind::kCheckbox:
    case FieldKind::kRadio: {
      std::string box = field.kind == FieldKind::kCheckbox ? (field.checked ? "[x]" : "[ ]") : (field.checked ? "(o)" : "( )");
      return namedHere ? box + " " + field.label : box;
    }
    case FieldKind::kSelect: {
      std::string chosen;
      // With no option chosen (-1), or an index past the list, the field shows "[ v]".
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
  // An empty row has no block of its own, so both neighbours decide. The first and last rows are
  // ruled out before row - 1 or row + 1 is read.
  return row > 0 && row + 1 < count && inArticle(row - 1) && inArticle(row + 1);
}

int NextReadingRow(const Document& document, int row, bool articleOnly) {
  int next = row + 1;
  if (next >= static_cast<int>(document.lines.size())) return -1;
  // Rows before or after the article are read one by one even with articleOnly. With an article
  // from 10 to 20, row 5 leads to 6; row 12 leads to 16 if 13 to 15 are not part of it; row 20
  // leads to -1.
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
  // The fragment is percent-decoded before the lookup, which needs an exact match.
  const auto found = document.anchors.find(net::PercentDecode(address.substr(hash + 1)));
  return found == document.anchors.end() ? -1 : found->second;
}

std::string PageTitle(const Document& document) {
  // The document's text is UTF-8.
  return document.title.empty() ? platform::Cp1252ToUtf8(ui::GetMessageText(ui::MessageKey::QBNVSTIT)) : document.title;
}

Document PlainTextDocument(std::string_view utf8, std::string_view address) {
  Document document;
  const std::string text = PageTextUtf8(utf8);
  SourceBlock current;
  size_t pos = 0;
  // The bound includes text.size(), so empty text takes one pass as a blank row and makes no
  // block.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string row = text.substr(pos, end - pos);
    if (!row.empty() && row.back() == '\r') row.pop_back();
    const bool blank = row.find_first_not_of(" \t\f") == std::string::npos;
    if (blank) {
      // A blank row closes the paragraph, and further blank rows find it empty and add nothing:
      // "a\nb\n\nc" gives two blocks, "a\nb" and "c".
      if (!current.text.empty()) document.source.push_back(std::move(current));
      current = SourceBlock{};
    } else {
      if (!current.text.empty()) current.text += '\n';
      for (char c : row) current.text += c == '\t' ? ' ' : c;
    }
    pos = end + 1;
  }
  // Text that does not end in a line break leaves its last paragraph still open here.
  if (!current.text.empty()) document.source.push_back(std::move(current));
  document.address = std::string(address);
  const size_t slash = document.address.find_last_of('/');
  // "/tmp/a.txt" is titled "a.txt"; an address ending in a slash leaves the title empty, and
  // PageTitle then supplies its own.
  document.title = slash == std::string::npos ? document.address : document.address.substr(slash + 1);
  LayOut(document);
  return document;
}

Document MessageDocument(std::string_view title, const std::vector<std::string>& paragraphs) {
  Document document;
  for (const std::string& paragraph : paragraphs) {
    SourceBlock block;
    block.text = platform::Cp1252ToUtf8(paragraph);
    document.source.push_back(std::move(block));
  }
  document.title = platform::Cp1252ToUtf8(title);
  LayOut(document);
  return document;
}

void ToConsoleText(Document& document) {
  // Each flag keeps its half from being converted twice, which would overwrite the UTF-8 originals
  // with Windows-1252 text.
  if (!document.namesOnConsole) {
    // PageTitle is asked while the title is still UTF-8, so an untitled page gets the stock title
    // in both forms.
    document.titleUtf8 = PageTitle(document);
    document.title = platform::Utf8ToCp1252(document.titleUtf8);
    for (Link& link : document.links) {
      link.utf8 = std::move(link.text);
      link.text = platform::Utf8ToCp1252(link.utf8);
    }
    StructureToConsoleText(document.structure);
    document.namesOnConsole = true;
  }
  if (!document.rowsOnConsole) {
    for (Line& line : document.lines) {
      line.utf8 = std::move(line.text);
      line.text = platform::Utf8ToCp1252(line.utf8);
    }
    for (Block& block : document.blocks) {
      block.utf8 = std::move(block.text);
      block.text = platform::Utf8ToCp1252(block.utf8);
    }
    document.rowsOnConsole = true;
  }
}

}  // namespace navelo
