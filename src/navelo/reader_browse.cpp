// Browse mode's quick keys over the page's structure (structure.h): headings of one level, lists
// and their items, landmarks, quotes, images, tables and their cells, the text past a run of
// links; and what is said and shown on entering and leaving a list, table, landmark or quote.
#include <algorithm>
#include <cctype>

#include "console/braille.h"
#include "console/console.h"
#include "navelo/reader_internal.h"
#include "speech/speak.h"

namespace navelo::internal {
namespace {

struct BrowseState {
  int block = -1;        // the block the last announcement was made for
  std::string pending;   // said before the next text, after a move into or out of a region
  int region = -1;       // the region the last D, L, Q or T went to
  int image = -1;        // the image the last G went to
  int table = -1;        // the table the cell keys move in, and the cell's place there
  int row = 0;
  int column = 0;
};

BrowseState browse;

const PageStructure& Structure() { return Reader.document.structure; }

int BlockCount() { return static_cast<int>(Reader.document.blocks.size()); }

// The block a row belongs to: an empty row between blocks belongs to the one above.
int BlockAt(int row) {
  const auto& lines = Reader.document.lines;
  for (int r = std::min(row, static_cast<int>(lines.size()) - 1); r >= 0; --r) {
    if (lines[static_cast<size_t>(r)].block >= 0) return lines[static_cast<size_t>(r)].block;
  }
  return -1;
}

int CurrentBlock() { return BlockAt(Reader.line); }

int FirstRow(int block) { return Reader.document.blocks[static_cast<size_t>(block)].firstLine; }

const std::string& BlockText(int block) { return Reader.document.blocks[static_cast<size_t>(block)].text; }

void NoMore(const std::string& text) {
  speech::PlayBeep();
  Say(text);
}

// Goes to a block's first row; what the move enters or leaves is said with the text given.
void GoToBlock(int block, const std::string& text) {
  MoveTo(FirstRow(block));
  Say(text);
}

// Goes to a region's first block and says what the region is, then its first text.
void GoToRegion(int index) {
  const Region& region = Structure().regions[static_cast<size_t>(index)];
  MoveTo(FirstRow(region.firstBlock));
  browse.pending.clear();  // the region itself is said, not the way into it
  browse.block = region.firstBlock;
  browse.region = index;
  std::string text = EnteringText(Structure(), region);
  if (region.kind == RegionKind::kTable) {
    const Table& table = Structure().tables[static_cast<size_t>(region.table)];
    browse.table = region.table;
    browse.row = browse.column = 0;
    const int cell = table.CellAt(0, 0);
    text += ". " + (cell >= 0 && !table.cells[static_cast<size_t>(cell)].text.empty() ? table.cells[static_cast<size_t>(cell)].text
                                                                                       : std::string("em branco"));
  } else {
    text += ". " + SpokenRow(BlockText(region.firstBlock));
  }
  Say(text);
  console::BrailleFocusLine(EnteringBraille(Structure(), region) + " " + Reader.document.lines[static_cast<size_t>(Reader.line)].text,
                            static_cast<int>(EnteringBraille(Structure(), region).size()) + 1);
}

// The next or previous region of a kind from where the reader stands: one that begins after
// the current block, or on it but after the region last gone to (regions may begin together).
void NextRegion(RegionKind kind, bool forward, const std::string& noMore) {
  const auto& regions = Structure().regions;
  const int block = CurrentBlock();
  const int count = static_cast<int>(regions.size());
  const int last = browse.region >= 0 && browse.region < count && regions[static_cast<size_t>(browse.region)].firstBlock == block
                       ? browse.region
                       : -1;
  int found = -1;
  if (forward) {
    for (int r = 0; r < count && found < 0; ++r) {
      const Region& region = regions[static_cast<size_t>(r)];
      if (region.kind == kind && (region.firstBlock > block || (region.firstBlock == block && last >= 0 && r > last))) found = r;
    }
  } else {
    for (int r = count - 1; r >= 0 && found < 0; --r) {
      const Region& region = regions[static_cast<size_t>(r)];
      if (region.kind == kind && (region.firstBlock < block || (region.firstBlock == block && last >= 0 && r < last))) found = r;
    }
  }
  if (found < 0) return NoMore(noMore);
  GoToRegion(found);
}

// True when some of a block's text is not a link's (blanks, bullets and punctuation aside).
bool HasTextOutsideLinks(int block) {
  const SourceBlock& source = Reader.document.source[static_cast<size_t>(block)];
  if (source.links.empty()) return true;
  std::vector<bool> inLink(source.text.size(), false);
  for (const LinkRange& range : source.links) {
    for (size_t i = range.start; i < range.end && i < inLink.size(); ++i) inLink[i] = true;
  }
  // A list item's bullet or number is not text of its own.
  const size_t prefix = source.kind == BlockKind::kListItem ? source.text.find(' ') + 1 : 0;
  for (size_t i = prefix; i < source.text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(source.text[i]);
    if (!inLink[i] && (std::isalnum(c) || c >= 0x80)) return true;
  }
  return false;
}

std::string CellText(const Table& table, int cell) {
  const std::string& text = table.cells[static_cast<size_t>(cell)].text;
  return text.empty() ? std::string("em branco") : text;
}

// The table around the reader's row, -1 when none; the cell keys' place is set to that row.
int TableHere() {
  const int block = CurrentBlock();
  const auto& tables = Structure().tables;
  for (size_t t = 0; t < tables.size(); ++t) {
    const Table& table = tables[t];
    if (block < table.firstBlock || block >= table.endBlock) continue;
    const auto row = std::find(table.rowBlocks.begin(), table.rowBlocks.end(), block);
    const int rowHere = row == table.rowBlocks.end() ? 0 : static_cast<int>(row - table.rowBlocks.begin());
    if (browse.table != static_cast<int>(t) || table.CellAt(browse.row, browse.column) < 0 ||
        table.cells[static_cast<size_t>(table.CellAt(browse.row, browse.column))].block != block) {
      browse.table = static_cast<int>(t);
      browse.row = rowHere;
      browse.column = 0;
    }
    return static_cast<int>(t);
  }
  return -1;
}

// Shows and says a cell, with the header of its column when the column changed and of its row
// when the row changed ("Pre\xe7o: R$ 5,50").
void SayCell(const Table& table, int row, int column, bool columnChanged, bool rowChanged) {
  const int cell = table.CellAt(row, column);
  browse.row = row;
  browse.column = column;
  MoveTo(FirstRow(table.cells[static_cast<size_t>(cell)].block));
  std::string header;
  if (rowChanged) header = RowHeader(table, cell);
  if (columnChanged) {
    const std::string columnHeader = ColumnHeader(table, cell);
    if (!columnHeader.empty()) header = header.empty() ? columnHeader : header + ", " + columnHeader;
  }
  const std::string text = CellText(table, cell);
  Say(header.empty() || header == text ? text : header + ": " + text);
}

}  // namespace

void ResetBrowse() {
  browse = BrowseState{};
  if (!Reader.document.lines.empty()) browse.block = CurrentBlock();
}

std::string TakeAnnouncement() {
  std::string text;
  text.swap(browse.pending);
  return text;
}

void NoteRegionChange() {
  if (Reader.document.lines.empty()) return;
  const int block = Reader.document.lines[static_cast<size_t>(Reader.line)].block;
  if (block < 0 || block == browse.block) return;  // an empty row between blocks changes nothing
  const std::vector<int> before = browse.block >= 0 ? RegionsAround(Structure(), browse.block) : std::vector<int>{};
  const std::vector<int> after = RegionsAround(Structure(), block);
  browse.block = block;
  std::string spoken;
  std::string braille;
  auto add = [](std::string& to, const std::string& text, const char* between) {
    if (!to.empty()) to += between;
    to += text;
  };
  for (auto r = before.rbegin(); r != before.rend(); ++r) {  // the innermost is left first
    if (std::find(after.begin(), after.end(), *r) != after.end()) continue;
    add(spoken, LeavingText(Structure().regions[static_cast<size_t>(*r)]), ", ");
    add(braille, LeavingBraille(Structure().regions[static_cast<size_t>(*r)]), " ");
  }
  for (int r : after) {
    if (std::find(before.begin(), before.end(), r) != before.end()) continue;
    add(spoken, EnteringText(Structure(), Structure().regions[static_cast<size_t>(r)]), ", ");
    add(braille, EnteringBraille(Structure(), Structure().regions[static_cast<size_t>(r)]), " ");
  }
  browse.pending = spoken;
  if (spoken.empty()) return;
  // The announcement keeps to the status row, the page's figures after it as far as they fit:
  // only an announcement longer than the row goes on over the rows above.
  std::string status = " " + spoken;
  if (status.size() < static_cast<size_t>(console::ScreenCols)) {
    status = (status + "  " + StatusText()).substr(0, static_cast<size_t>(console::ScreenCols));
  }
  WriteStatus(status);
  PlaceCursor();
  console::BrailleFocusLine(braille + " " + Reader.document.lines[static_cast<size_t>(Reader.line)].text,
                            static_cast<int>(braille.size()) + 1);
}

void NextHeadingOfLevel(int level, bool forward) {
  const auto& blocks = Reader.document.blocks;
  const int count = BlockCount();
  int found = -1;
  auto matches = [&](int b) {
    return blocks[static_cast<size_t>(b)].kind == BlockKind::kHeading && blocks[static_cast<size_t>(b)].level == level;
  };
  if (forward) {
    for (int b = 0; b < count && found < 0; ++b) {
      if (matches(b) && blocks[static_cast<size_t>(b)].firstLine > Reader.line) found = b;
    }
  } else {
    for (int b = count - 1; b >= 0 && found < 0; --b) {
      if (matches(b) && blocks[static_cast<size_t>(b)].firstLine < Reader.line) found = b;
    }
  }
  if (found < 0) return NoMore("n\xe3o h\xe1 mais t\xedtulos de n\xedvel " + std::to_string(level));
  GoToBlock(found, "T\xedtulo n\xedvel " + std::to_string(level) + ", " + BlockText(found));
}

void NextList(bool forward) { NextRegion(RegionKind::kList, forward, "n\xe3o h\xe1 mais listas"); }
void NextLandmark(bool forward) { NextRegion(RegionKind::kLandmark, forward, "n\xe3o h\xe1 mais marcos"); }
void NextQuote(bool forward) { NextRegion(RegionKind::kQuote, forward, "n\xe3o h\xe1 mais cita\xe7\xf5" "es"); }
void NextTable(bool forward) { NextRegion(RegionKind::kTable, forward, "n\xe3o h\xe1 mais tabelas"); }

void NextListItem(bool forward) {
  const auto& blocks = Reader.document.blocks;
  const int block = CurrentBlock();
  int found = -1;
  if (forward) {
    for (int b = block + 1; b < BlockCount() && found < 0; ++b) found = blocks[static_cast<size_t>(b)].kind == BlockKind::kListItem ? b : -1;
  } else {
    const bool onItsStart = block >= 0 && Reader.line <= FirstRow(block);
    for (int b = onItsStart ? block - 1 : block; b >= 0 && found < 0; --b) {
      found = blocks[static_cast<size_t>(b)].kind == BlockKind::kListItem && b >= 0 ? b : -1;
    }
  }
  if (found < 0) return NoMore("n\xe3o h\xe1 mais itens de lista");
  GoToBlock(found, SpokenRow(BlockText(found)));
}

void NextTextAfterLinks(bool forward) {
  const int block = CurrentBlock();
  int found = -1;
  if (forward) {
    for (int b = block + 1; b < BlockCount() && found < 0; ++b) found = HasTextOutsideLinks(b) ? b : -1;
  } else {
    for (int b = block - 1; b >= 0 && found < 0; --b) found = HasTextOutsideLinks(b) ? b : -1;
  }
  if (found < 0) return NoMore("n\xe3o h\xe1 mais texto fora de links");
  GoToBlock(found, SpokenRow(BlockText(found)));
}

void NextImage(bool forward) {
  const auto& images = Structure().images;
  const int block = CurrentBlock();
  const int count = static_cast<int>(images.size());
  const int last = browse.image >= 0 && browse.image < count && images[static_cast<size_t>(browse.image)].block == block ? browse.image : -1;
  int found = -1;
  if (forward) {
    for (int i = 0; i < count && found < 0; ++i) {
      const int b = images[static_cast<size_t>(i)].block;
      // An image stands inside its block's text: the first G on the block goes to its first image.
      if (b > block || (b == block && (last < 0 || i > last))) found = i;
    }
  } else {
    for (int i = count - 1; i >= 0 && found < 0; --i) {
      const int b = images[static_cast<size_t>(i)].block;
      if (b < block || (b == block && last >= 0 && i < last)) found = i;
    }
  }
  if (found < 0) return NoMore("n\xe3o h\xe1 mais gr\xe1" "ficos");
  browse.image = found;
  GoToBlock(images[static_cast<size_t>(found)].block, "gr\xe1" "fico " + images[static_cast<size_t>(found)].text);
}

void MoveInTable(int rows, int columns) {
  const int index = TableHere();
  if (index < 0) return NoMore("n\xe3o est\xe1 em uma tabela");
  const Table& table = Structure().tables[static_cast<size_t>(index)];
  const int from = table.CellAt(browse.row, browse.column);
  int row = browse.row;
  int column = browse.column;
  // A cell that spans rows or columns is passed in one step.
  do {
    row += rows;
    column += columns;
  } while (table.CellAt(row, column) == from && from >= 0);
  if (table.CellAt(row, column) < 0) {
    speech::PlayBeep();
    Say("borda da tabela");
    return;
  }
  SayCell(table, row, column, columns != 0, rows != 0);
}

void TableEdgeCell(bool last) {
  const int index = TableHere();
  if (index < 0) return NoMore("n\xe3o est\xe1 em uma tabela");
  const Table& table = Structure().tables[static_cast<size_t>(index)];
  int row = last ? table.rows - 1 : 0;
  int column = last ? table.columns - 1 : 0;
  // A row may be shorter than the table: its last cell stands further left.
  while (column > 0 && table.CellAt(row, column) < 0) --column;
  if (table.CellAt(row, column) < 0) return NoMore("borda da tabela");
  SayCell(table, row, column, true, true);
}

}  // namespace navelo::internal
