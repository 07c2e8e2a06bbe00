/*
 * Keeps the console grid as two sets of cells, the wanted picture and what the terminal is
 * believed to show, and turns their difference into escape sequences and UTF-8. Draw and SetCaret
 * just record state; Render compares the cells of the marked rows and appends the bytes, moving
 * the cursor and changing colours through MoveTo and SetColours, which remember where the last
 * output left the terminal. That memory holds only while nothing else writes to the terminal, so
 * Invalidate has to follow other output. A small back end at the end runs the same screen into a
 * string.
 */
#include "platform/terminal_render.h"

#include "platform/text_encoding.h"

namespace platform {
namespace {

// ANSI foreground codes of the palette's colours; background codes are 10 higher.
constexpr uint8_t kAnsiForeground[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};

struct GlyphTable {
  std::array<std::string, 256> glyphs;
  GlyphTable() {
    for (int b = 0; b < 256; ++b) {
      const auto byte = static_cast<uint8_t>(b);
      if (byte < 0x20 || byte == 0x7F || byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 ||
          byte == 0x9D) {
        glyphs[b] = "?";  // controls and the code page's holes would move or confuse the terminal
      } else if (byte == 0xAD) {
        glyphs[b] = "-";  // the soft hyphen has no width in many terminals
      } else {
        const char c = static_cast<char>(byte);
        glyphs[b] = Cp1252ToUtf8(std::string_view(&c, 1));
      }
    }
  }
};

// Built on the first call and kept until the program ends, so the views TerminalGlyph hands out
// stay valid.
const GlyphTable& Glyphs() {
  static const GlyphTable table;
  return table;
}

int Digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

// Right for 0 to 999, which covers the grid's coordinates and the colour codes up to 107: that one
// gives 107 / 100 = 1, 10 % 10 = 0, then 7.
void AppendNumber(std::string& out, int n) {
  if (n >= 100) out += static_cast<char>('0' + n / 100);
  if (n >= 10) out += static_cast<char>('0' + n / 10 % 10);
  out += static_cast<char>('0' + n % 10);
}

// Writes into the caller's string, which it does not own and which must outlive it.
class MemoryTerminalBackend final : public ConsoleBackend {
 public:
  explicit MemoryTerminalBackend(std::string* sink) : sink_(sink) {}
  BackendKind Kind() const override { return BackendKind::kTerminal; }
  bool Open(const ConsoleLook&, std::string_view) override {
    sink_->append(TerminalScreen::ResetSequence());
    return true;
  }
  void Close() override {}
  void DrawRun(int column, int row, std::string_view cells, uint8_t fg, uint8_t bg) override {
    screen_.Draw(column, row, cells, fg, bg);
  }
  void Present() override { screen_.Render(*sink_); }
  void ShowCaret(int column, int row) override { screen_.SetCaret(true, column, row); }
  void HideCaret() override {
    screen_.SetCaret(false, 0, 0);
    screen_.Render(*sink_);
  }
  void SetTitle(std::string_view) override {}
  bool SetClipboard(std::string_view text) override {
    clipboard_ = std::string(text);
    return true;
  }
  ClipboardRead GetClipboard(std::string& text) override {
    text = clipboard_;
    return ClipboardRead::kText;
  }
  bool HasFocus() override { return true; }
  void Bell() override {}
  bool ReportsKeyUp() const override { return false; }

 private:
  std::string* sink_;
  TerminalScreen screen_;
  std::string clipboard_;
};

}  // namespace

std::string_view TerminalGlyph(uint8_t byte) { return Glyphs().glyphs[byte]; }

TerminalScreen::TerminalScreen() { Glyphs(); }

std::string_view TerminalScreen::ResetSequence() { return "\x1b[0m\x1b[?25l"; }

void TerminalScreen::Draw(int column, int row, std::string_view cells, uint8_t fg, uint8_t bg) {
  if (row < 0 || row >= kRows) return;
  // Foreground in the high four bits, background in the low four: 7 on 1 is 0x71. SetColours takes
  // it apart the same way.
  const auto colours = static_cast<uint8_t>(((fg & 0x0F) << 4) | (bg & 0x0F));
  for (size_t i = 0; i < cells.size(); ++i) {
    const int c = column + static_cast<int>(i);
    // Cells beyond either edge are dropped, not wrapped: five cells at column -2 leave the last
    // three in columns 0 to 2.
    if (c < 0 || c >= kCols) continue;
    wanted_[static_cast<size_t>(row * kCols + c)] = Cell{static_cast<uint8_t>(cells[i]), colours};
  }
  dirty_[static_cast<size_t>(row)] = true;
}

// The wanted cells stay, so the next Render repaints the same picture in full. The -1 values match
// no real position or colour, which forces an absolute move and both colour codes.
void TerminalScreen::Invalidate() {
  everythingUnknown_ = true;
  cursorColumn_ = cursorRow_ = -1;
  currentColours_ = -1;
  caretSent_ = false;
  caretVisibleInTerminal_ = false;
}

void TerminalScreen::SetCaret(bool shown, int column, int row) {
  if (column > kCols - 1) column = kCols - 1;
  if (column < 0) column = 0;
  if (row > kRows - 1) row = kRows - 1;
  if (row < 0) row = 0;
  if (shown != caretShown_ || column != caretColumn_ || row != caretRow_) caretSent_ = false;
  caretShown_ = shown;
  caretColumn_ = column;
  caretRow_ = row;
}

void TerminalScreen::MoveTo(std::string& out, int column, int row) {
  if (cursorRow_ == row && cursorColumn_ == column) return;
  if (cursorRow_ == row && cursorColumn_ >= 0 && column > cursorColumn_) {
    // Forward on the same row: a cursor-forward sequence, or rewrite the cells in between
    // when they are unchanged, in the current colours and shorter than the sequence.
    const int gap = column - cursorColumn_;
    // ESC [ C takes 3 bytes, with a count 3 plus its digits. A gap of 3 is rewritten (3 against 4
    // bytes), a gap of 4 is not.
    const int forwardCost = gap == 1 ? 3 : 3 + Digits(gap);
    bool rewrite = gap < forwardCost;
    for (int c = cursorColumn_; rewrite && c < column; ++c) {
      // Render has already passed these cells, so the wanted ones are what the terminal shows. A
      // glyph of several UTF-8 bytes would break the cost sum.
      const Cell& cell = wanted_[static_cast<size_t>(row * kCols + c)];
      rewrite = cell.colours == currentColours_ && TerminalGlyph(cell.ch).size() == 1;
    }
    if (rewrite) {
      for (int c = cursorColumn_; c < column; ++c) out += TerminalGlyph(wanted_[static_cast<size_t>(row * kCols + c)].ch);
    } else {
      out += "\x1b[";
      if (gap > 1) AppendNumber(out, gap);
      out += 'C';
    }
  } else {
    // Terminal rows and columns count from 1, and a missing column means 1: row 4, column 0 is ESC
    // [ 5 H.
    out += "\x1b[";
    AppendNumber(out, row + 1);
    if (column > 0) {
      out += ';';
      AppendNumber(out, column + 1);
    }
    out += 'H';
  }
  cursorColumn_ = column;
  cursorRow_ = row;
}

void TerminalScreen::SetColours(std::string& out, uint8_t colours) {
  if (currentColours_ == colours) return;
  const uint8_t fg = kAnsiForeground[colours >> 4];
  const uint8_t bg = kAnsiForeground[colours & 0x0F] + 10;
  out += "\x1b[";
  // Sends just the half that changed: 0x71 to 0x74 gives ESC [ 41 m, from 31 + 10.
  if (currentColours_ < 0 || (currentColours_ >> 4) != (colours >> 4)) {
    AppendNumber(out, fg);
    if (currentColours_ < 0 || (currentColours_ & 0x0F) != (colours & 0x0F)) {
      out += ';';
      AppendNumber(out, bg);
    }
  } else {
    AppendNumber(out, bg);
  }
  out += 'm';
  currentColours_ = colours;
}

void TerminalScreen::Render(std::string& out) {
  for (int row = 0; row < kRows; ++row) {
    if (!everythingUnknown_ && !dirty_[static_cast<size_t>(row)]) continue;
    dirty_[static_cast<size_t>(row)] = false;
    for (int col = 0; col < kCols; ++col) {
      const size_t i = static_cast<size_t>(row * kCols + col);
      if (!everythingUnknown_ && wanted_[i] == shown_[i]) continue;
      MoveTo(out, col, row);
      SetColours(out, wanted_[i].colours);
      out += TerminalGlyph(wanted_[i].ch);
      shown_[i] = wanted_[i];
      // After the last column the terminal waits to wrap: its position is not trusted.
      cursorColumn_ = col + 1 < kCols ? col + 1 : -1;
      if (cursorColumn_ < 0) cursorRow_ = -1;
    }
  }
  // Cleared only after the loop, because every row and cell test above reads it.
  everythingUnknown_ = false;
  if (caretShown_) {
    if (!caretSent_ || cursorColumn_ != caretColumn_ || cursorRow_ != caretRow_) MoveTo(out, caretColumn_, caretRow_);
    if (!caretVisibleInTerminal_) out += "\x1b[?25h";
    caretVisibleInTerminal_ = true;
  } else if (caretVisibleInTerminal_) {
    out += "\x1b[?25l";
    caretVisibleInTerminal_ = false;
  }
  caretSent_ = true;
}

std::unique_ptr<ConsoleBackend> MakeMemoryTerminalBackend(std::string* sink) {
  return std::make_unique<MemoryTerminalBackend>(sink);
}

}  // namespace platform
