// What a page is made of beyond its blocks, as a screen reader's browse mode moves through it:
// its lists, tables, landmarks and quotes (each a run of blocks), its tables cell by cell with
// their headers, and its images that have a text. Found once after the walk (walk.h); block
// numbers are indices into Document::source (and Document::blocks, one for one).
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace navelo {

struct Container;
struct SourceBlock;

// A td or th as the walk met it in its row.
struct CellMark {
  std::string text;  // UTF-8, blanks collapsed
  bool header = false;
  std::string scope;  // "col", "row", "colgroup", "rowgroup" or empty
  int colSpan = 1;
  int rowSpan = 1;
  std::string id;
  std::string headers;  // ids of its header cells, blank separated
};

enum class RegionKind { kList, kTable, kLandmark, kQuote };

struct Region {
  RegionKind kind = RegionKind::kList;
  int firstBlock = 0;  // its blocks: [firstBlock, endBlock)
  int endBlock = 0;
  int items = 0;     // a list's items
  int table = -1;    // a table's index into PageStructure::tables
  std::string name;  // a landmark's: "navega\xe7\xe3o", "principal"... (Windows-1252)
  std::string label;  // a landmark's own name from the page (aria-label), UTF-8 until ToConsoleText
  std::string braille;  // a landmark's short form: "nav", "princ"...
};

struct TableCell {
  std::string text;
  int row = 0;
  int column = 0;
  int rowSpan = 1;
  int colSpan = 1;
  bool header = false;
  std::string scope;
  std::vector<int> headers;  // cells named by its headers attribute
  int block = 0;             // the row's block
};

struct Table {
  int firstBlock = 0;
  int endBlock = 0;
  std::string caption;
  int rows = 0;
  int columns = 0;
  std::vector<TableCell> cells;
  std::vector<int> grid;  // rows x columns: the cell that covers each place, -1 for none
  std::vector<int> rowBlocks;  // each row's block

  int CellAt(int row, int column) const {
    if (row < 0 || column < 0 || row >= rows || column >= columns) return -1;
    return grid[static_cast<size_t>(row * columns + column)];
  }
};

struct Image {
  int block = 0;
  std::string text;  // its alt
};

struct PageStructure {
  std::vector<Region> regions;  // in the order they begin, an outer one before those inside it
  std::vector<Table> tables;    // data tables only: tables used for layout are read as text
  std::vector<Image> images;
};

// The structure of a walked page. blockOffset: blocks put before the walk's own (a notice) shift
// every number by it.
PageStructure FindStructure(const std::vector<Container>& containers, const std::vector<SourceBlock>& blocks,
                            int blockOffset);

// A data table's rows laid out with their columns lined up ("Linha | Sa\xedda | Pre\xe7o"), each
// cell as wide as its column's widest, when the table fits the row's width and no row holds a
// link or a field (their places in the text stay as the walk gave them); otherwise its rows stay
// as they are, each row's cells separated by " | ".
void LineUpColumns(const PageStructure& structure, std::vector<SourceBlock>& blocks);

// The page's texts in it through the platform's one conversion to Windows-1252.
void StructureToConsoleText(PageStructure& structure);

// The regions that hold a block, outermost first.
std::vector<int> RegionsAround(const PageStructure& structure, int block);

// What is said on entering a region ("lista com 5 itens", "tabela com 4 linhas e 3 colunas",
// "navega\xe7\xe3o") and on leaving it ("fora da lista"); the braille display's short forms
// ("lst 5", "tbl 4x3", "nav").
std::string EnteringText(const PageStructure& structure, const Region& region);
std::string LeavingText(const Region& region);
std::string EnteringBraille(const PageStructure& structure, const Region& region);
std::string LeavingBraille(const Region& region);

// The header a cell is read with when the reader comes into its column or its row; empty when none.
std::string ColumnHeader(const Table& table, int cell);
std::string RowHeader(const Table& table, int cell);

}  // namespace navelo
