// A page laid out for reading: its title, and its text as rows of at most 80 characters, made
// of blocks (headings with their level, paragraphs, list items, table rows, preformatted text)
// with the links and form fields that stand inside them, and the part of it that is the
// page's article. The page's text is UTF-8, every letter of it kept, until it reaches an edge
// that needs another form (ToConsoleText); a field's shown and typed text is Windows-1252.
//
// A page goes through stages, one file each: its bytes are decoded (decode.h), walked into
// blocks that remember their container (walk.h), its article is found (article.h), and the
// blocks are laid out in rows (here, layout.cpp). Forms are read and sent in forms.h.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "navelo/structure.h"

namespace navelo {

constexpr int kLineWidth = 80;

enum class BlockKind { kParagraph, kHeading, kListItem, kTableRow, kPreformatted };

struct Link {
  std::string text;
  std::string address;  // absolute
  int line = 0;         // row of its first character, 0-based
  int column = 1;       // column of its first character, 1-based
  std::string utf8{};   // the text's UTF-8 original once ToConsoleText made text Windows-1252
};

// A link's or a field's part on one row: columns column ... column + length - 1.
struct LinkSpan {
  int column = 1;
  int length = 0;
  int link = 0;  // index into Document::links
};
struct FieldSpan {
  int column = 1;
  int length = 0;
  int field = 0;  // index into Document::fields
};

enum class FieldKind { kText, kPassword, kTextArea, kCheckbox, kRadio, kSelect, kButton, kHidden };

struct FieldOption {
  std::string text;   // shown
  std::string value;  // sent, UTF-8 as the page gave it
  bool disabled = false;
};

// A form field. Names and values that are sent stay in UTF-8 as the page gave them (nothing is
// lost on the way back to the site); what is shown, typed and spoken is Windows-1252.
struct Field {
  FieldKind kind = FieldKind::kText;
  std::string type;   // as the page names it, lower case: "search", "email", "submit", "reset", "image"...
  std::string name;   // UTF-8
  std::string value;  // UTF-8: a checkbox's, radio button's, hidden field's or button's value; a text field's first text
  std::string text;   // what a text field holds now (Windows-1252)
  std::string initialText;
  std::string label;  // what the field is called
  bool labelShown = false;  // the label is text of the page (a <label>), not repeated in the field
  bool checked = false;
  bool disabled = false;
  int selected = -1;  // the option chosen in a combo box
  std::vector<FieldOption> options;
  int maxLength = 0;  // 0: the editor's own limit
  int form = -1;      // index into Document::forms; -1 outside any form
  std::string id;
  // A button's own action, method and encoding (formaction, formmethod, formenctype).
  std::string action, method, enctype;
  bool hasAction = false;
  // As the page gave them, for a reset button.
  bool initialChecked = false;
  int initialSelected = -1;
  int line = -1;  // row of its first character; -1 when it is not shown (hidden fields)
  int column = 1;
};

struct Form {
  std::string action;  // absolute; the page's own address when the form names none
  std::string method;  // "get" or "post"
  std::string enctype;
  std::string acceptCharset;
  std::string id;
};

struct Line {
  std::string text;  // at most kLineWidth characters
  int block = -1;    // -1 for the empty rows between blocks
  std::vector<LinkSpan> links;
  std::vector<FieldSpan> fields;
  bool continues = false;  // cut inside a word at the row's width: the next row goes on with it
  std::string utf8{};  // the row's UTF-8 original once ToConsoleText made text Windows-1252
};

struct Block {
  BlockKind kind = BlockKind::kParagraph;
  int level = 0;  // 1 ... 6 for headings
  int firstLine = 0;
  int lineCount = 0;
  bool inArticle = false;
  std::string text;  // the whole block, rows joined
  std::string utf8{};  // its UTF-8 original once ToConsoleText made text Windows-1252
};

// Where a link or a field stands in a walked block's text: [start, end), or at `start` for a
// field (its shown text is put there when the block is laid out).
struct LinkRange {
  size_t start = 0;
  size_t end = 0;
  int link = 0;
};
struct FieldMark {
  size_t at = 0;
  int field = 0;
};

// A block as the walk gave it, before it is cut into rows; kept so the page can be laid out
// again when a field's shown text changes.
struct SourceBlock {
  BlockKind kind = BlockKind::kParagraph;
  int level = 0;
  int group = 0;       // the list or table a list item or table row belongs to
  int container = -1;  // the innermost element around it that holds blocks (walk.h)
  int classWeight = 0;  // what the class and id of its own element say (walk.h's ClassWeight)
  bool inArticle = false;
  std::string text;
  std::vector<LinkRange> links;
  std::vector<FieldMark> fields;
  std::vector<CellMark> cells;       // a table row's cells
  std::vector<std::string> images;   // the texts (alt) of the images in it
};

struct Document {
  std::string title;
  std::string titleUtf8;  // PageTitle's UTF-8 original once ToConsoleText made title Windows-1252
  std::string address;  // where the page came from (a URL or a local file path)
  std::string charset;  // what its bytes were read as ("utf-8", "windows-1252", ...)
  std::vector<Line> lines;
  std::vector<Block> blocks;
  std::vector<Link> links;
  std::vector<Field> fields;
  std::vector<Form> forms;
  std::map<std::string, int> anchors;  // id or name of an element -> the row it begins on
  // The article: where reading opens (its heading, else its first row), and its last row;
  // -1 when no part of the page stands out as one.
  int articleStart = -1;
  int articleEnd = -1;
  bool needsScript = false;  // drawn by JavaScript: the first block says so
  bool fromEngine = false;   // the DOM of the browser engine, its scripts run (engine.h)
  std::vector<SourceBlock> source;
  int articleFirstBlock = -1;  // the article's first and last source blocks, -1 when none
  int articleLastBlock = -1;
  std::map<std::string, int> anchorBlocks;  // id or name -> index into source
  PageStructure structure;  // lists, tables, landmarks, quotes and images (structure.h)
  // Which text ToConsoleText made Windows-1252: the title and links once, the rows until the next LayOut.
  bool namesOnConsole = false;
  bool rowsOnConsole = false;
};

// A page from its UTF-8 source. address is where it came from (the base of relative links;
// a local file path is taken as a file: URL); charset what its bytes were read as.
// scriptsRun: the DOM of the browser engine, whose scripts have run; never judged drawn by them.
Document ParseHtmlPage(std::string_view utf8, std::string_view address, std::string_view charset = "utf-8",
                       bool scriptsRun = false);
// A plain-text document: paragraphs at empty lines, wrapped like a page's.
Document PlainTextDocument(std::string_view utf8, std::string_view address);
// A document of the given paragraphs (messages, help), given in Windows-1252.
Document MessageDocument(std::string_view title, const std::vector<std::string>& paragraphs);

// The document as the 80 x 25 console shows it: its title, rows, blocks and links through the
// platform's one conversion to Windows-1252 (a character the code page lacks stays one column
// wide, so that links and fields keep their columns). Their UTF-8 originals are kept beside them
// for speech and braille, which get every letter. Again after each LayOut.
void ToConsoleText(Document& document);

// Lays the source blocks out in rows again (after a field changed): lines, blocks, the rows of
// links, fields, anchors and of the article.
void LayOut(Document& document);
// What a field shows on its row: "[Buscar no site: ch\xe1 verde]", "[x]", "[S\xe3o Paulo v]"...;
// empty for a hidden field.
std::string FieldShownText(const Field& field);

// Whether a row belongs to the article (a heading or paragraph of it, or an empty row between two).
bool RowInArticle(const Document& document, int row);
// The row continuous reading goes to after row: the next one, past the rows inside the article
// that are not part of it when articleOnly and row is in the article; -1 at the end of the page
// or, from a row of the article, at the article's end.
int NextReadingRow(const Document& document, int row, bool articleOnly);
// Where reading opens: the article's start when articleOnly and there is one, else the top;
// -1 for a page without rows.
int OpeningRow(const Document& document, bool articleOnly);
// The row an address's "#fragment" names in the document; -1 when it names none there.
int RowOfFragment(const Document& document, std::string_view address);
// The title, or "P\xe1gina sem t\xedtulo" (in UTF-8 until ToConsoleText).
std::string PageTitle(const Document& document);

// The address a link's href leads to from a page at base: absolute, fragment kept. Empty
// when it cannot be made one.
std::string ResolveAddress(std::string_view href, std::string_view base);
// A local path as a file: URL ("/tmp/a b.html" -> "file:///tmp/a%20b.html"); other text unchanged.
std::string AddressAsUrl(std::string_view address);

// The rows a text is wrapped in: cut after the last blank within kLineWidth characters
// (the blank dropped), a longer word cut at kLineWidth; "\n" forces a new row.
std::vector<std::string> WrapText(std::string_view text);

}  // namespace navelo
