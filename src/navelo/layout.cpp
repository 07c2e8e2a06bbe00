// The last stage of reading a page: its blocks, with the fields' shown text put in their
// places, wrapped into rows of at most 80 characters. Text is UTF-8: a row's width and its
// columns count characters, not bytes.
#include <algorithm>

#include "navelo/decode.h"
#include "navelo/document.h"
#include "platform/text_encoding.h"

namespace navelo {
namespace {

struct Range {
  size_t start;
  size_t length;
};

// Where the text is count characters after pos, end at the latest.
size_t Advance(std::string_view text, size_t pos, size_t end, size_t count) {
  for (; pos < end && count > 0; --count) {
    ++pos;
    while (pos < end && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
  }
  return pos;
}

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
        const size_t length = Advance(text, pos, lineEnd, width) - pos;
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
        const size_t limit = lineEnd - pos > width ? Advance(text, pos, lineEnd, width) : lineEnd;
        if (limit < lineEnd) {
          if (text[limit] == ' ') {
            cut = limit;
            next = cut + 1;
          } else {
            const size_t blank = text.substr(pos, limit - pos).find_last_of(' ');
            if (blank == std::string_view::npos || blank == 0) {
              cut = limit;  // a word longer than a row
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

struct ComposedBlock {
  std::string text;
  std::vector<LinkRange> links;
  std::vector<LinkRange> fields;  // `link` holds the field's index
};

// The parts of the ranges (links or fields) that fall on a row, as its spans; the first row an
// item reaches is where it stands.
template <typename Span, typename Item>
void PlaceOnRow(std::string_view text, const std::vector<LinkRange>& ranges, const Range& row, int lineIndex,
                std::vector<Span>& spans, std::vector<Item>& items) {
  for (const LinkRange& range : ranges) {
    const size_t from = std::max(range.start, row.start);
    const size_t to = std::min(range.end, row.start + row.length);
    if (from >= to) continue;
    const int column = static_cast<int>(CodePoints(text.substr(row.start, from - row.start))) + 1;
    spans.push_back({column, static_cast<int>(CodePoints(text.substr(from, to - from))), range.link});
    Item& item = items[static_cast<size_t>(range.link)];
    if (item.line == -1) {
      item.line = lineIndex;
      item.column = column;
    }
  }
}

// The block's text with each field's shown text in its place; the links moved along. Only for
// a block that holds fields (the others are laid out as they are).
ComposedBlock Compose(const SourceBlock& block, const std::vector<Field>& fields) {
  ComposedBlock out;
  std::vector<size_t> shownLengths;
  size_t from = 0;
  for (const FieldMark& mark : block.fields) {
    const std::string shown = platform::Cp1252ToUtf8(FieldShownText(fields[static_cast<size_t>(mark.field)]));
    out.text.append(block.text, from, mark.at - from);
    out.fields.push_back({out.text.size(), out.text.size() + shown.size(), mark.field});
    out.text += shown;
    shownLengths.push_back(shown.size());
    from = mark.at;
  }
  out.text.append(block.text, from);
  // A position moves by the fields before it: those at or before a link's start, and those
  // strictly inside it for its end.
  const auto moved = [&](size_t position, bool inclusive) {
    size_t shift = 0;
    for (size_t k = 0; k < block.fields.size(); ++k) {
      if (block.fields[k].at < position || (inclusive && block.fields[k].at == position)) shift += shownLengths[k];
    }
    return position + shift;
  };
  for (const LinkRange& range : block.links) out.links.push_back({moved(range.start, true), moved(range.end, false), range.link});
  return out;
}

}  // namespace

std::vector<std::string> WrapText(std::string_view text) {
  std::vector<std::string> rows;
  for (const Range& row : WrapRanges(text, false)) rows.emplace_back(text.substr(row.start, row.length));
  return rows;
}

// Rows of the blocks, an empty row between blocks except inside a run of list items or of
// table rows.
void LayOut(Document& document) {
  document.lines.clear();
  document.blocks.clear();
  document.rowsOnConsole = false;
  document.anchors.clear();
  for (Link& link : document.links) link.line = -1;
  for (Field& field : document.fields) field.line = -1;
  const std::vector<SourceBlock>& source = document.source;
  size_t rows = 0;
  for (const SourceBlock& block : source) rows += block.text.size() / (kLineWidth / 2) + 2;
  document.lines.reserve(rows);
  document.blocks.reserve(source.size());
  for (size_t b = 0; b < source.size(); ++b) {
    const SourceBlock& block = source[b];
    if (b > 0) {
      const SourceBlock& previous = source[b - 1];
      const bool run = previous.kind == block.kind && previous.group == block.group &&
                       (block.kind == BlockKind::kListItem || block.kind == BlockKind::kTableRow);
      if (!run) document.lines.push_back(Line{});
    }
    ComposedBlock withFields;
    if (!block.fields.empty()) withFields = Compose(block, document.fields);
    const std::string& text = block.fields.empty() ? block.text : withFields.text;
    const std::vector<LinkRange>& links = block.fields.empty() ? block.links : withFields.links;
    Block laid;
    laid.kind = block.kind;
    laid.level = block.level;
    laid.inArticle = block.inArticle;
    laid.firstLine = static_cast<int>(document.lines.size());
    laid.text.reserve(text.size());
    const std::vector<Range> rows = WrapRanges(text, block.kind == BlockKind::kPreformatted);
    for (size_t r = 0; r < rows.size(); ++r) {
      const Range& row = rows[r];
      Line line;
      line.continues = r + 1 < rows.size() && row.length > 0 && rows[r + 1].start == row.start + row.length;
      line.text = text.substr(row.start, row.length);
      line.block = static_cast<int>(document.blocks.size());
      const int lineIndex = static_cast<int>(document.lines.size());
      PlaceOnRow(text, links, row, lineIndex, line.links, document.links);
      PlaceOnRow(text, withFields.fields, row, lineIndex, line.fields, document.fields);
      if (!laid.text.empty()) laid.text += ' ';
      laid.text += line.text;
      document.lines.push_back(std::move(line));
    }
    laid.lineCount = static_cast<int>(document.lines.size()) - laid.firstLine;
    document.blocks.push_back(std::move(laid));
  }
  for (const auto& [anchor, block] : document.anchorBlocks) {
    if (block >= 0 && static_cast<size_t>(block) < document.blocks.size()) {
      document.anchors[anchor] = document.blocks[static_cast<size_t>(block)].firstLine;
    }
  }
  document.articleStart = document.articleEnd = -1;
  const int blockCount = static_cast<int>(document.blocks.size());
  if (document.articleFirstBlock >= 0 && document.articleLastBlock < blockCount &&
      document.articleFirstBlock <= document.articleLastBlock) {
    const Block& first = document.blocks[static_cast<size_t>(document.articleFirstBlock)];
    const Block& last = document.blocks[static_cast<size_t>(document.articleLastBlock)];
    document.articleStart = first.firstLine;
    document.articleEnd = last.firstLine + std::max(0, last.lineCount - 1);
  }
}

}  // namespace navelo
