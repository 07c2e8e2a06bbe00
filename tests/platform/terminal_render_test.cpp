// The terminal drawing: what it sends is played back on a small model of an ANSI terminal
// and must show exactly the cells drawn, with no more bytes than the changes need.
#include "platform/terminal_render.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "platform/text_encoding.h"

namespace {

using platform::TerminalScreen;

// Understands what the renderer may send: cursor position and forward, colours, cursor
// shown or hidden, and UTF-8 text. Anything else fails the test.
struct ModelTerminal {
  struct Cell {
    std::string glyph = " ";
    int fg = 37, bg = 40;
  };
  std::array<Cell, 80 * 25> cells;
  int row = 0, col = 0;
  int fg = 37, bg = 40;
  bool cursorShown = true;

  void Play(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      if (bytes[i] == '\x1b') {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[') << "at " << i;
        size_t j = i + 2;
        bool priv = false;
        if (bytes[j] == '?') {
          priv = true;
          ++j;
        }
        std::vector<int> params{0};
        while (j < bytes.size() && (isdigit(static_cast<unsigned char>(bytes[j])) || bytes[j] == ';')) {
          if (bytes[j] == ';') params.push_back(0);
          else params.back() = params.back() * 10 + (bytes[j] - '0');
          ++j;
        }
        ASSERT_LT(j, bytes.size());
        const char final = bytes[j];
        i = j + 1;
        if (priv) {
          ASSERT_EQ(params[0], 25);
          cursorShown = final == 'h';
        } else if (final == 'H') {
          row = std::max(params[0], 1) - 1;
          col = params.size() > 1 ? std::max(params[1], 1) - 1 : 0;
        } else if (final == 'C') {
          col += std::max(params[0], 1);
        } else if (final == 'm') {
          for (int p : params) {
            if (p == 0) fg = 37, bg = 40;
            else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) fg = p;
            else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107)) bg = p;
            else ADD_FAILURE() << "colour " << p;
          }
        } else {
          ADD_FAILURE() << "sequence ending in " << final;
        }
        continue;
      }
      const auto lead = static_cast<unsigned char>(bytes[i]);
      ASSERT_GE(lead, 0x20) << "control byte " << int(lead);
      const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      ASSERT_LT(col, 80) << "text past the last column";
      ASSERT_LT(row, 25);
      cells[static_cast<size_t>(row * 80 + col)] = Cell{bytes.substr(i, length), fg, bg};
      ++col;
      i += length;
    }
  }
};

constexpr int kAnsi[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};

// The model shows what was drawn: glyph and colours of every cell.
void ExpectShows(const ModelTerminal& term, const std::array<uint8_t, 2000>& chars,
                 const std::array<uint8_t, 2000>& fgs, const std::array<uint8_t, 2000>& bgs) {
  for (size_t i = 0; i < 2000; ++i) {
    ASSERT_EQ(term.cells[i].glyph, platform::TerminalGlyph(chars[i])) << "cell " << i;
    ASSERT_EQ(term.cells[i].fg, kAnsi[fgs[i]]) << "cell " << i;
    ASSERT_EQ(term.cells[i].bg, kAnsi[bgs[i]] + 10) << "cell " << i;
  }
}

TEST(TerminalScreen, RandomDrawingsArriveExactly) {
  std::mt19937 random(12345);
  TerminalScreen screen;
  ModelTerminal term;
  std::array<uint8_t, 2000> chars, fgs, bgs;
  chars.fill(' ');
  fgs.fill(7);
  bgs.fill(0);
  std::string out;
  screen.Render(out);  // the first render sends every cell
  term.Play(out);
  ExpectShows(term, chars, fgs, bgs);
  for (int round = 0; round < 200; ++round) {
    const int draws = static_cast<int>(random() % 6);
    for (int d = 0; d < draws; ++d) {
      const int row = static_cast<int>(random() % 25);
      const int col = static_cast<int>(random() % 80);
      const int length = static_cast<int>(random() % (80 - col)) + 1;
      const auto fg = static_cast<uint8_t>(random() % 16), bg = static_cast<uint8_t>(random() % 16);
      std::string cells;
      for (int k = 0; k < length; ++k) {
        const auto c = static_cast<uint8_t>(32 + random() % 224);
        cells += static_cast<char>(c);
        chars[static_cast<size_t>(row * 80 + col + k)] = c;
        fgs[static_cast<size_t>(row * 80 + col + k)] = fg;
        bgs[static_cast<size_t>(row * 80 + col + k)] = bg;
      }
      screen.Draw(col, row, cells, fg, bg);
    }
    out.clear();
    screen.Render(out);
    term.Play(out);
    ExpectShows(term, chars, fgs, bgs);
  }
}

TEST(TerminalScreen, SendsOnlyWhatChanged) {
  TerminalScreen screen;
  std::string out;
  screen.Render(out);
  out.clear();
  screen.Render(out);
  EXPECT_EQ(out, "");  // nothing changed, nothing sent

  // Redrawing cells as they are sends nothing either.
  screen.Draw(0, 0, std::string(80, ' '), 7, 0);
  screen.Render(out);
  EXPECT_EQ(out, "");

  screen.Draw(10, 4, "X", 7, 0);
  screen.Render(out);
  EXPECT_EQ(out, "\x1b[5;11HX");

  out.clear();
  screen.Draw(0, 6, "abc", 14, 0);  // a new foreground only
  screen.Render(out);
  EXPECT_EQ(out, "\x1b[7H\x1b[93mabc");

  out.clear();
  screen.Draw(0, 6, "X", 14, 0);
  screen.Draw(2, 6, "Y", 14, 0);  // the unchanged cell between is cheaper to rewrite than to skip
  screen.Render(out);
  EXPECT_EQ(out, "\x1b[7HXbY");

  out.clear();
  screen.Draw(2, 6, "dd", 7, 0);
  screen.Draw(20, 6, "e", 7, 0);
  screen.Render(out);
  EXPECT_EQ(out, "\x1b[7;3H\x1b[37mdd\x1b[16Ce");

  out.clear();
  screen.Draw(30, 6, "f", 7, 4);  // a new background only
  screen.Render(out);
  EXPECT_EQ(out, "\x1b[9C\x1b[41mf");
}

TEST(TerminalScreen, CaretIsShownWhereAskedAndHiddenAgain) {
  TerminalScreen screen;
  std::string out;
  screen.Render(out);
  out.clear();
  screen.SetCaret(true, 4, 2);
  screen.Render(out);
  EXPECT_EQ(out, "\x1b[3;5H\x1b[?25h");
  out.clear();
  screen.Render(out);
  EXPECT_EQ(out, "");
  screen.SetCaret(true, 90, 2);  // one past the last column: the caret stays on the grid
  screen.Render(out);
  EXPECT_EQ(out, "\x1b[75C");  // forward is shorter than a position
  out.clear();
  screen.SetCaret(false, 0, 0);
  screen.Render(out);
  EXPECT_EQ(out, "\x1b[?25l");
}

TEST(TerminalScreen, InvalidateSendsEverythingAgain) {
  TerminalScreen screen;
  std::string out;
  screen.Render(out);
  const size_t full = out.size();
  out.clear();
  screen.Invalidate();
  screen.Render(out);
  EXPECT_EQ(out.size(), full);
}

TEST(TerminalGlyph, EveryByteIsOneVisibleColumn) {
  for (int b = 0; b < 256; ++b) {
    const std::string glyph(platform::TerminalGlyph(static_cast<uint8_t>(b)));
    ASSERT_FALSE(glyph.empty()) << b;
    ASSERT_GE(static_cast<unsigned char>(glyph[0]), 0x20) << b;
    ASSERT_NE(glyph, "\x7f") << b;
    if (glyph.size() >= 2) {
      // No C1 control characters (U+0080 ... U+009F).
      const bool c1 = static_cast<unsigned char>(glyph[0]) == 0xC2 && static_cast<unsigned char>(glyph[1]) < 0xA0;
      ASSERT_FALSE(c1) << b;
    }
  }
  EXPECT_EQ(platform::TerminalGlyph(0xE9), "\xC3\xA9");
  EXPECT_EQ(platform::TerminalGlyph(0x80), "\xE2\x82\xAC");
  EXPECT_EQ(platform::TerminalGlyph('a'), "a");
  EXPECT_EQ(platform::TerminalGlyph(0x81), "?");
  EXPECT_EQ(platform::TerminalGlyph(0xAD), "-");
}

}  // namespace
