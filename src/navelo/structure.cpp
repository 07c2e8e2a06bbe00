// The page's lists, tables, landmarks, quotes and images, from the containers the walk kept.
#include "navelo/structure.h"

#include <algorithm>
#include <sstream>

#include "navelo/decode.h"
#include "navelo/document.h"
#include "navelo/walk.h"
#include "platform/text_encoding.h"

namespace navelo {
namespace {

// Turns the containers and blocks of a walked page into regions, data tables and images, and puts
// them into words for speech and braille. FindStructure goes through the containers once: a table
// goes through AddTable, which builds its grid and drops it when it serves layout, while lists,
// quotes and landmarks become regions directly. Regions point to tables, and grids to cells, by
// index, so those vectors must keep their order. LineUpColumns writes UTF-8 and has to run before
// StructureToConsoleText; the spoken texts join page texts to Windows-1252 words and need that
// conversion done first.
struct LandmarkName {
  const char* role;
  const char* name;     // spoken, Windows-1252
  const char* braille;  // the short form screen readers show
};

// A role that is not in this table makes no landmark. The word for banner is written as two
// literals because a hex escape takes in every hex digit after it, and the "a" that follows would
// become part of the character.
constexpr LandmarkName kLandmarks[] = {
    {"navigation", "navega\xe7\xe3o", "nav"},    {"main", "principal", "princ"},
    {"complementary", "complementar", "compl"},  {"contentinfo", "rodap\xe9", "rdp"},
    {"banner", "cabe\xe7" "alho", "cab"},        {"form", "formul\xe1rio", "form"},
    {"search", "pesquisa", "pesq"},              {"region", "regi\xe3o", "rgn"},
};

// A table with less text in a cell than this, on average, may be a data table without headers.
constexpr size_t kLayoutCellText = 60;
// A grid larger than any table a person reads (a page built to exhaust memory) is left as text.
constexpr size_t kMaxGridPlaces = 1000000;

// Decides whether a header or footer belongs to a part of the page instead of the page itself.
bool Sectioning(ContainerTag tag) {
  return tag == ContainerTag::kArticle || tag == ContainerTag::kAside || tag == ContainerTag::kMain ||
         tag == ContainerTag::kNav || tag == ContainerTag::kSection;
}

// The landmark role of a container: its role attribute, else what its element means. A header or
// footer is the page's banner or content information only outside sectioning elements.
std::string LandmarkRole(const std::vector<Container>& containers, const Container& container) {
  if (!container.role.empty()) {
    // A region or a form is a landmark only when the page names it, as browsers expose them:
    // every search box would otherwise be announced on its way in and out.
    if ((container.role == "region" || container.role == "form") && container.label.empty()) return {};
    // An explicit role wins over the element's meaning, even one that LandmarkOf will not find: a
    // nav with role "list" is no landmark.
    return container.role;
  }
  switch (container.tag) {
    case ContainerTag::kNav: return "navigation";
    case ContainerTag::kMain: return "main";
    case ContainerTag::kAside: return "complementary";
    case ContainerTag::kHeader:
    case ContainerTag::kFooter:
      // The search starts at the parent and goes up to the page. A header inside a div gives
      // "banner", while one inside an article, however many divs lie between, gives nothing.
      for (int up = container.parent; up >= 0; up = containers[static_cast<size_t>(up)].parent) {
        if (Sectioning(containers[static_cast<size_t>(up)].tag)) return {};
      }
      return container.tag == ContainerTag::kHeader ? "banner" : "contentinfo";
    default: return {};
  }
}

// The pointer leads into the constant table and stays valid. An empty role matches no entry, so a
// container without a role gives nullptr.
const LandmarkName* LandmarkOf(const std::string& role) {
  for (const LandmarkName& landmark : kLandmarks) {
    if (role == landmark.role) return &landmark;
  }
  return nullptr;
}

// The nearest container of the given kind around a block (itself included); -1 when none.
int Enclosing(const std::vector<Container>& containers, int container, ContainerTag tag) {
  // Going from the inside out finds the innermost match, which is what keeps the rows and items of
  // nested tables and lists apart.
  for (int c = container; c >= 0; c = containers[static_cast<size_t>(c)].parent) {
    if (containers[static_cast<size_t>(c)].tag == tag) return c;
  }
  return -1;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The rows of a table as a grid: spans fill the places they cover, as HTML's table model does.
Table GridOf(const std::vector<const SourceBlock*>& rows, const std::vector<int>& rowBlocks) {
  Table table;
  table.rows = static_cast<int>(rows.size());
  // The rows grow one by one to the width their cells need; -1 marks a place that no cell covers.
  std::vector<std::vector<int>> grid(rows.size());
  size_t places = 0;
  for (size_t r = 0; r < rows.size(); ++r) {
    size_t column = 0;
    for (const CellMark& mark : rows[r]->cells) {
      while (column < grid[r].size() && grid[r][column] >= 0) ++column;
      // By now the column has moved past the places filled by cells spanning down from above. When
      // a first row holds A with rowspan 2 and then B, the second row's first cell finds A's index
      // at column 0 and lands at column 1.
      const int index = static_cast<int>(table.cells.size());
      // rowspan="0" (1 after clamping) and spans past the end stop at the table's last row.
      const int rowSpan = std::clamp(mark.rowSpan, 1, std::max(1, table.rows - static_cast<int>(r)));
      const int colSpan = std::max(1, mark.colSpan);
      table.cells.push_back(TableCell{mark.text, static_cast<int>(r), static_cast<int>(column), rowSpan, colSpan, mark.header,
                                      mark.scope, {}, rowBlocks[r]});
      // Taken from the vector after the push; it stays valid because no cell is added while the
      // places are filled.
      const TableCell& cell = table.cells.back();
      for (int dr = 0; dr < cell.rowSpan; ++dr) {
        std::vector<int>& row = grid[r + static_cast<size_t>(dr)];
        if (row.size() < column + static_cast<size_t>(cell.colSpan)) {
          // New places are counted before the row is resized, so that a huge span is refused
          // before its memory is taken. The empty table returned then has no rows, which
          // LayoutTable answers with true, and AddTable drops it.
          places += column + static_cast<size_t>(cell.colSpan) - row.size();
          if (places > kMaxGridPlaces) return Table{};  // read as text
          row.resize(column + static_cast<size_t>(cell.colSpan), -1);
        }
        for (int dc = 0; dc < cell.colSpan; ++dc) {
          // Where spans overlap, the cell that came first keeps the place.
          if (row[column + static_cast<size_t>(dc)] < 0) row[column + static_cast<size_t>(dc)] = index;
        }
      }
      column += static_cast<size_t>(cell.colSpan);
    }
  }
  // The widest row sets the number of columns; shorter rows are filled up with -1.
  for (const auto& row : grid) table.columns = std::max(table.columns, static_cast<int>(row.size()));
  table.grid.assign(static_cast<size_t>(table.rows * table.columns), -1);
  for (size_t r = 0; r < grid.size(); ++r) {
    for (size_t c = 0; c < grid[r].size(); ++c) table.grid[r * static_cast<size_t>(table.columns) + c] = grid[r][c];
  }
  // The headers attribute names header cells by their ids.
  std::vector<std::pair<std::string, int>> ids;
  // Counts the cells in the order in which they were added above, so that it equals the cell's
  // index in table.cells. All the loops over rows and cells here must keep that same order.
  size_t index = 0;
  for (const SourceBlock* row : rows) {
    for (const CellMark& mark : row->cells) {
      if (!mark.id.empty()) ids.emplace_back(mark.id, static_cast<int>(index));
      ++index;
    }
  }
  index = 0;
  for (const SourceBlock* row : rows) {
    for (const CellMark& mark : row->cells) {
      // Ids that no cell of this table carries are passed over, and so is a cell that names
      // itself. If several cells share an id, all of them are taken.
      for (const std::string& id : Words(mark.headers)) {
        for (const auto& [name, cell] : ids) {
          if (name == id && cell != static_cast<int>(index)) table.cells[index].headers.push_back(cell);
        }
      }
      ++index;
    }
  }
  return table;
}

// Tables used only to place things on the page: one column, or no header cell and mostly long
// text, as browsers judge them; role="presentation" says so outright.
bool LayoutTable(const Table& table, const Container& container) {
  // Tested before the header cells are looked at, so a table the page declares as presentation is
  // left out even when it has th cells.
  if (container.role == "presentation" || container.role == "none") return true;
  if (table.columns <= 1 || table.rows == 0) return true;
  bool header = false;
  size_t text = 0;
  size_t filled = 0;
  for (const TableCell& cell : table.cells) {
    header = header || cell.header;
    if (!cell.text.empty()) {
      text += cell.text.size();
      ++filled;
    }
  }
  // A single header cell is enough to make it a data table, however long its texts are.
  if (header) return false;
  // The average counts UTF-8 bytes over filled cells alone and is rounded down: 243 bytes in 4
  // cells give 60 and stay data, 244 give 61 and mean layout. Without any filled cell there is
  // nothing to divide by.
  return filled == 0 || text / filled > kLayoutCellText;
}

// Collects the table's own rows and caption, and adds the table with its region only if it holds
// data. Container and block numbers are the walk's own; the offset goes into what is stored.
void AddTable(PageStructure& structure, const std::vector<Container>& containers, const std::vector<SourceBlock>& blocks,
              int containerIndex, int offset) {
  const Container& container = containers[static_cast<size_t>(containerIndex)];
  std::vector<const SourceBlock*> rows;
  std::vector<int> rowBlocks;
  std::string caption;
  for (int b = container.firstBlock; b < container.endBlock && static_cast<size_t>(b) < blocks.size(); ++b) {
    const SourceBlock& block = blocks[static_cast<size_t>(b)];
    // A block whose nearest table is another one belongs to that table, which has its own turn in
    // FindStructure.
    if (Enclosing(containers, block.container, ContainerTag::kTable) != containerIndex) continue;
    if (block.kind == BlockKind::kTableRow && !block.cells.empty()) {
      rows.push_back(&block);
      rowBlocks.push_back(b + offset);
    } else if (rows.empty() && caption.empty()) {
      caption = block.text;  // a caption stands before the rows
    }
  }
  if (rows.empty()) return;
  Table table = GridOf(rows, rowBlocks);
  if (LayoutTable(table, container)) return;
  table.caption = caption;
  table.firstBlock = container.firstBlock + offset;
  table.endBlock = container.endBlock + offset;
  table.rowBlocks = std::move(rowBlocks);
  Region region;
  region.kind = RegionKind::kTable;
  region.firstBlock = table.firstBlock;
  region.endBlock = table.endBlock;
  // Must be read before the push below, when the size is still the index the new table will get.
  region.table = static_cast<int>(structure.tables.size());
  structure.tables.push_back(std::move(table));
  structure.regions.push_back(std::move(region));
}

// Places without a cell do not count against the row, and a th that spans down from a row above
// counts for it.
bool RowAllHeaders(const Table& table, int row) {
  for (int c = 0; c < table.columns; ++c) {
    const int cell = table.CellAt(row, c);
    if (cell >= 0 && !table.cells[static_cast<size_t>(cell)].header) return false;
  }
  return true;
}

// The texts of the cells a cell's headers attribute names that lie along one axis.
std::string NamedHeaders(const Table& table, const TableCell& cell, bool columns) {
  std::string text;
  for (int h : cell.headers) {
    // A header lies along the column when it stands above the cell and its span covers the cell's
    // first column: one at column 1 with colspan 2 covers columns 1 and 2, so it heads a cell at
    // column 2 but not one at column 3. Along the row it is the same with the axes swapped.
    const TableCell& header = table.cells[static_cast<size_t>(h)];
    const bool alongColumn = header.column <= cell.column && cell.column < header.column + header.colSpan && header.row < cell.row;
    const bool alongRow = header.row <= cell.row && cell.row < header.row + header.rowSpan && header.column < cell.column;
    if ((columns ? alongColumn : alongRow) && !header.text.empty()) text += (text.empty() ? "" : " ") + header.text;
  }
  return text;
}

}  // namespace

PageStructure FindStructure(const std::vector<Container>& containers, const std::vector<SourceBlock>& blocks,
                            int blockOffset) {
  PageStructure structure;
  // Container 0 is the page itself and makes no region.
  for (size_t c = 1; c < containers.size(); ++c) {
    const Container& container = containers[c];
    if (container.endBlock <= container.firstBlock) continue;  // holds no text
    if (container.tag == ContainerTag::kTable) {
      AddTable(structure, containers, blocks, static_cast<int>(c), blockOffset);
      continue;
    }
    Region region;
    region.firstBlock = container.firstBlock + blockOffset;
    region.endBlock = container.endBlock + blockOffset;
    // The element's kind is tested before its role, so a list marked as navigation is still
    // announced as a list.
    if (container.tag == ContainerTag::kList) {
      region.kind = RegionKind::kList;
      for (int b = container.firstBlock; b < container.endBlock; ++b) {
        const SourceBlock& block = blocks[static_cast<size_t>(b)];
        // Items may sit in a div inside the list, so the nearest list is looked for instead of the
        // block's own container. Items of a nested list count for that list alone.
        if (block.kind == BlockKind::kListItem && Enclosing(containers, block.container, ContainerTag::kList) == static_cast<int>(c)) {
          ++region.items;
        }
      }
      // A definition list has no items of its own: its terms and descriptions count.
      if (region.items == 0) region.items = container.endBlock - container.firstBlock;
    } else if (container.tag == ContainerTag::kQuote) {
      region.kind = RegionKind::kQuote;
    } else if (const LandmarkName* landmark = LandmarkOf(LandmarkRole(containers, container))) {
      region.kind = RegionKind::kLandmark;
      region.name = landmark->name;
      region.braille = landmark->braille;
      region.label = container.label;
    } else {
      continue;
    }
    structure.regions.push_back(std::move(region));
  }
  // Containers come in the order they open; tables were added in that order too.
  std::stable_sort(structure.regions.begin(), structure.regions.end(), [](const Region& a, const Region& b) {
    // Of two regions that begin together the longer comes first: blocks 2 to 9 before blocks 2 to
    // 5. RegionsAround relies on this order to stop early and to give the outermost first.
    return a.firstBlock != b.firstBlock ? a.firstBlock < b.firstBlock : a.endBlock > b.endBlock;
  });
  for (size_t b = 0; b < blocks.size(); ++b) {
    for (const std::string& text : blocks[b].images) structure.images.push_back({static_cast<int>(b) + blockOffset, text});
  }
  return structure;
}

void LineUpColumns(const PageStructure& structure, std::vector<SourceBlock>& blocks) {
  constexpr size_t kSeparator = 3;  // " | "
  for (const Table& table : structure.tables) {
    // Links and fields are kept as positions in the row's text. Laying the row out anew would
    // leave them pointing at the wrong characters, so one such row keeps the whole table as it is.
    bool plain = true;
    for (int block : table.rowBlocks) {
      const SourceBlock& row = blocks[static_cast<size_t>(block)];
      plain = plain && row.links.empty() && row.fields.empty();
    }
    if (!plain) continue;
    std::vector<size_t> widths(static_cast<size_t>(table.columns), 0);
    std::vector<size_t> lengths(table.cells.size());
    for (size_t c = 0; c < table.cells.size(); ++c) {
      const TableCell& cell = table.cells[c];
      lengths[c] = CodePoints(cell.text);
      // Cells of one column set the widths first; spanning cells are measured against the result
      // in the next pass.
      if (cell.colSpan == 1) widths[static_cast<size_t>(cell.column)] = std::max(widths[static_cast<size_t>(cell.column)], lengths[c]);
    }
    // A spanning cell wider than the columns it covers widens the last of them.
    for (size_t c = 0; c < table.cells.size(); ++c) {
      const TableCell& cell = table.cells[c];
      if (cell.colSpan == 1 || cell.column + cell.colSpan > table.columns) continue;
      // Columns 4 and 5 wide under a span of two give 4 + 3 + 5 = 12, since the separator between
      // them is covered too. A text of 15 then widens the second column by 3, to 8.
      size_t covered = kSeparator * static_cast<size_t>(cell.colSpan - 1);
      for (int k = 0; k < cell.colSpan; ++k) covered += widths[static_cast<size_t>(cell.column + k)];
      if (lengths[c] > covered) widths[static_cast<size_t>(cell.column + cell.colSpan - 1)] += lengths[c] - covered;
    }
    size_t total = kSeparator * static_cast<size_t>(table.columns - 1);
    for (size_t width : widths) total += width;
    if (total > static_cast<size_t>(kLineWidth)) continue;
    for (int r = 0; r < table.rows; ++r) {
      std::string text;
      for (int c = 0; c < table.columns;) {
        const int index = table.CellAt(r, c);
        int span = 1;
        std::string shown;
        // Only the place where a cell begins takes its text and its span.
        if (index >= 0 && table.cells[static_cast<size_t>(index)].column == c) {
          const TableCell& cell = table.cells[static_cast<size_t>(index)];
          span = std::min(cell.colSpan, table.columns - c);
          // Under a cell that spans rows, its place stays empty.
          if (cell.row == r) shown = cell.text;
        }
        size_t width = kSeparator * static_cast<size_t>(span - 1);
        for (int k = 0; k < span; ++k) width += widths[static_cast<size_t>(c + k)];
        if (c > 0) text += " | ";
        text += shown;
        // Widths are counted in characters, not bytes, so that accented letters line up. The
        // smaller of the two is subtracted because an unsigned difference below zero would become
        // a huge padding.
        text.append(width - std::min(width, CodePoints(shown)), ' ');
        c += span;
      }
      while (!text.empty() && text.back() == ' ') text.pop_back();
      // Rows are laid out without leading blanks: an empty first place keeps its room with
      // no-break spaces.
      const size_t leading = std::min(text.find_first_not_of(' '), text.size());
      std::string room;
      for (size_t i = 0; i < leading; ++i) room += "\xc2\xa0";
      // The row numbers already hold the block offset, so the blocks passed in must include those
      // put before the walk's own.
      blocks[static_cast<size_t>(table.rowBlocks[static_cast<size_t>(r)])].text = room + text.substr(leading);
    }
  }
}

// Must run once: a second pass would read Windows-1252 as UTF-8. A region's name and braille form
// come from the table of landmarks, already in Windows-1252, and are left alone.
void StructureToConsoleText(PageStructure& structure) {
  for (Region& region : structure.regions) region.label = platform::Utf8ToCp1252(region.label);
  for (Table& table : structure.tables) {
    table.caption = platform::Utf8ToCp1252(table.caption);
    for (TableCell& cell : table.cells) cell.text = platform::Utf8ToCp1252(cell.text);
  }
  for (Image& image : structure.images) image.text = platform::Utf8ToCp1252(image.text);
}

std::vector<int> RegionsAround(const PageStructure& structure, int block) {
  std::vector<int> around;
  for (size_t r = 0; r < structure.regions.size(); ++r) {
    const Region& region = structure.regions[r];
    // The regions are sorted by first block, so none after this one can hold the block.
    if (region.firstBlock > block) break;
    if (block < region.endBlock) around.push_back(static_cast<int>(r));
  }
  return around;
}

std::string EnteringText(const PageStructure& structure, const Region& region) {
  switch (region.kind) {
    case RegionKind::kList:
      return "lista com " + std::to_string(region.items) + (region.items == 1 ? " item" : " itens");
    case RegionKind::kTable: {
      const Table& table = structure.tables[static_cast<size_t>(region.table)];
      std::string text = "tabela com " + std::to_string(table.rows) + (table.rows == 1 ? " linha" : " linhas") + " e " +
                         std::to_string(table.columns) + (table.columns == 1 ? " coluna" : " colunas");
      if (!table.caption.empty()) text += ", " + table.caption;
      return text;
    }
    case RegionKind::kLandmark: return region.label.empty() ? region.name : region.name + " " + region.label;
    case RegionKind::kQuote: return "cita\xe7\xe3o";
  }
  return {};
}

std::string LeavingText(const Region& region) {
  switch (region.kind) {
    case RegionKind::kList: return "fora da lista";
    case RegionKind::kTable: return "fora da tabela";
    // The label the page gave is said on the way in and not repeated here.
    case RegionKind::kLandmark: return "fora de " + region.name;
    case RegionKind::kQuote: return "fora da cita\xe7\xe3o";
  }
  return {};
}

std::string EnteringBraille(const PageStructure& structure, const Region& region) {
  switch (region.kind) {
    case RegionKind::kList: return "lst " + std::to_string(region.items);
    case RegionKind::kTable: {
      const Table& table = structure.tables[static_cast<size_t>(region.table)];
      return "tbl " + std::to_string(table.rows) + "x" + std::to_string(table.columns);
    }
    case RegionKind::kLandmark: return region.braille;
    case RegionKind::kQuote: return "cit";
  }
  return {};
}

std::string LeavingBraille(const Region& region) {
  switch (region.kind) {
    case RegionKind::kList: return "lst fim";
    case RegionKind::kTable: return "tbl fim";
    case RegionKind::kLandmark: return region.braille + " fim";
    case RegionKind::kQuote: return "cit fim";
  }
  return {};
}

std::string ColumnHeader(const Table& table, int index) {
  const TableCell& cell = table.cells[static_cast<size_t>(index)];
  // When the page names headers for the cell, they decide alone: if none of them lies along the
  // column, the answer is empty and the cells above are not searched.
  if (!cell.headers.empty()) return NamedHeaders(table, cell, true);
  for (int r = cell.row - 1; r >= 0; --r) {
    const int above = table.CellAt(r, cell.column);
    // Gaps in the grid are stepped over.
    if (above < 0 || above == index) continue;
    const TableCell& header = table.cells[static_cast<size_t>(above)];
    if (!header.header || header.scope == "row" || header.scope == "rowgroup") continue;
    // A th without a scope heads its column when its row holds headers alone, else its row.
    if (header.scope == "col" || header.scope == "colgroup" || RowAllHeaders(table, header.row)) return header.text;
  }
  return {};
}

std::string RowHeader(const Table& table, int index) {
  const TableCell& cell = table.cells[static_cast<size_t>(index)];
  if (!cell.headers.empty()) return NamedHeaders(table, cell, false);
  for (int c = cell.column - 1; c >= 0; --c) {
    const int before = table.CellAt(cell.row, c);
    if (before < 0 || before == index) continue;
    const TableCell& header = table.cells[static_cast<size_t>(before)];
    if (!header.header || header.scope == "col" || header.scope == "colgroup") continue;
    // The opposite choice to ColumnHeader's: a th without a scope heads its row when that row also
    // holds a data cell. In a row of headers alone, no cell is read as the header of its
    // neighbours.
    if (header.scope == "row" || header.scope == "rowgroup" || !RowAllHeaders(table, header.row)) return header.text;
  }
  return {};
}

}  // namespace navelo
