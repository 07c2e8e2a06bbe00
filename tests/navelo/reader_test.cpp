// The reader's keys on the headless console: what each key says and where the reader stands
// afterwards, links followed through the history, the link menu, search, help and failures.
#include "navelo/reader.h"

#include <gtest/gtest.h>

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/console.h"
#include "ui/editor_fixture.h"
#include "navelo/fetch.h"
#include "platform/headless_backend.h"
#include "platform/log.h"
#include "platform/spoken_text.h"
#include "speech/engines/espeak_engine.h"
#include "speech/speak.h"
#include "speech/state.h"
#include "speech/synth_select.h"

namespace editor_testing {
namespace {

using Strings = std::vector<std::string>;

// Kept outside the fixture because SetSpokenObserver takes a plain function pointer, so OnSpoken
// has no object to write to. It holds speech in the order it was said; SetUp and Read empty it.
Strings spoken;
void OnSpoken(std::string_view text) { spoken.emplace_back(text); }

// Rows count from 1: the title is row 1, the page's text begins at row 2 and the status row is 25.
// Trailing blanks are cut, so an empty row compares equal to ""; leading blanks stay, which is why
// the titles below are expected with a space in front.
std::string PageRow(int row) {
  std::string text = platform::HeadlessRow(row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

class ReaderTest : public EditorTest {
 protected:
  // The reader's state and the speech record are global and would carry a place or a history from
  // one test to the next, so both start afresh here. The pages link to falta.html, which is left
  // unwritten on purpose, and doc.pdf has a PDF's first bytes but no document behind them: these
  // are the two failures the tests follow.
  void SetUp() override {
    EditorTest::SetUp();
    dir_ = settings_.dir().path() + "/paginas/";
    navelo::Reader = navelo::ReaderState{};
    spoken.clear();
    navelo::SetSpokenObserver(&OnSpoken);
    // The text is in Windows-1252 bytes. A literal is split after an escape such as \xed when the
    // next letter is also a hex digit (the c of "cio"), since the compiler would otherwise take
    // that letter into the escape.
    Page("inicio.html",
         "<title>In\xed" "cio</title><h1>Gatos</h1><p>Primeiro par\xe1grafo com <a href='segunda.html'>a segunda</a> "
         "e <a href='falta.html'>uma que falta</a>.</p><h2>Ra\xe7" "as</h2><ul><li>Siam\xeas</li><li>Persa</li></ul>"
         "<p>Veja <a href='doc.pdf'>o manual</a>.</p>");
    Page("segunda.html", "<title>Segunda</title><p>Texto da segunda. <a href='terceira.html'>Terceira</a></p>");
    Page("terceira.html", "<title>Terceira</title><p>Fim.</p>");
    Page("doc.pdf", "%PDF-1.4 bin\xe1rio");
  }
  // The observer is taken off first, so nothing said while the fixture is torn down reaches the
  // record.
  void TearDown() override {
    navelo::SetSpokenObserver(nullptr);
    navelo::Reader = navelo::ReaderState{};
    EditorTest::TearDown();
  }
  // Writes into the same folder that dir_ names, so relative links between the pages resolve; a
  // test adds its own pages before calling Read or Keys.
  void Page(const std::string& name, const std::string& html) const { settings_.dir().Write("paginas/" + name, html); }

  // Runs the reader on the page with the scripted keys (Esc added at the end); what it said.
  Strings Read(const std::string& name) {
    // Esc goes to the back of the script, so all keys and steps must be queued before Read is
    // called. Keys queued after it would find the reader already closed.
    Type("\x1b");
    spoken.clear();
    EXPECT_EQ(navelo::RunReader(dir_ + name), 0);
    // A step left over means the reader closed before the script was through, for instance because
    // an Esc meant for a menu reached the page instead.
    EXPECT_TRUE(script.empty());
    return spoken;
  }
  // Keys after the arrival's reading; what was said for them alone.
  Strings Keys(const std::string& name, const std::function<void()>& keys) {
    // The first step runs when the reader comes for its first key, with the title and the first
    // reading already recorded; their count is where the answer is cut. Steps hold locals by
    // reference, which works because Read runs the script before this method returns.
    size_t arrival = 0;
    Then([&] { arrival = spoken.size(); });
    keys();
    const Strings all = Read(name);
    return Strings(all.begin() + static_cast<long>(arrival), all.end());
  }
  static void Home() { Press(vk::kHome, kCtrl); }

  std::string dir_;
};

// Reading on passes over the blank rows without a word and leaves out the bullets. Entering and
// leaving the list is said in front of the row where it happens, so it makes no entry of its own.
const Strings kArrival = {"In\xed" "cio",
                          "Gatos",
                          "Primeiro par\xe1grafo com a segunda e uma que falta.",
                          "Ra\xe7" "as",
                          "lista com 2 itens. Siam\xeas",
                          "Persa",
                          "fora da lista. Veja o manual."};

TEST_F(ReaderTest, ArrivalShowsThePageSaysItsTitleAndReadsToTheEnd) {
  Strings rows;
  // Queued before Read adds Esc, so the rows are taken while the page is still open, just after
  // the reading has ended.
  Then([&] {
    for (int r = 1; r <= 12; ++r) rows.push_back(PageRow(r));
    rows.push_back(PageRow(25));
  });
  EXPECT_EQ(Read("inicio.html"), kArrival);
  // The page has ten lines: heading, blank, paragraph, blank, heading, blank, two items, blank,
  // last paragraph. They fill rows 2 to 11, so row 12 is empty. With "fora da lista" in front, the
  // status text reaches "F1" at column 79, and the word "ajuda" seen on shorter status rows no
  // longer fits in 80.
  EXPECT_EQ(rows, (Strings{" In\xed" "cio", "Gatos", "", "Primeiro par\xe1grafo com a segunda e uma que falta.", "",
                           "Ra\xe7" "as", "", "\x95 Siam\xeas", "\x95 Persa", "", "Veja o manual.", "",
                           " fora da lista   100%  linha 10 de 10  t\xedtulos: 2  links: 3  p\xe1gina inteira  F1"}))
      << "what the last move left is on the status row";
  EXPECT_EQ(platform::HeadlessBackground(1, 1), 1) << "the title row in its own colours";
}

TEST_F(ReaderTest, LineAndParagraphKeysMoveAndSpeak) {
  const struct {
    const char* name;
    std::function<void()> keys;
    Strings said;
    int line;  // where the reader stands, 0-based
  } cases[] = {
      {"down and up", [] { Home(); Press(vk::kDown); Press(vk::kDown); Press(vk::kUp); },
       {"Gatos", "em branco", "Primeiro par\xe1grafo com a segunda e uma que falta.", "em branco"}, 1},
      {"up at the top beeps", [] { Home(); Press(vk::kUp); }, {"Gatos"}, 0},
      {"down at the end beeps", [] { Press(vk::kDown); }, {}, 9},
      {"paragraphs", [] { Home(); Press(vk::kDown, kCtrl); Press(vk::kDown, kCtrl); Press(vk::kUp, kCtrl); },
       {"Gatos", "Primeiro par\xe1grafo com a segunda e uma que falta.", "Ra\xe7" "as",
        "Primeiro par\xe1grafo com a segunda e uma que falta."}, 2},
      {"to the end and a page up", [] { Press(vk::kEnd, kCtrl); Press(vk::kPrior); }, {"Veja o manual.", "Gatos"}, 0},
      {"a list item without its bullet", [] { Home(); for (int i = 0; i < 7; ++i) Press(vk::kDown); },
       {"Gatos", "em branco", "Primeiro par\xe1grafo com a segunda e uma que falta.", "em branco", "Ra\xe7" "as",
        "em branco", "lista com 2 itens. Siam\xeas", "Persa"}, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once for the whole test, so each case clears the place and history the case
    // before it left.
    navelo::Reader = navelo::ReaderState{};
    int line = -1;
    Strings said = Keys("inicio.html", [&] {
      c.keys();
      // Taken by a queued step, before the closing Esc. The starting value of -1 is no valid line,
      // so a step that did not run fails the comparison.
      Then([&] { line = navelo::Reader.line; });
    });
    EXPECT_EQ(said, c.said);
    EXPECT_EQ(line, c.line);
  }
}

TEST_F(ReaderTest, PageKeysMoveAScreenAndTheStatusRowFollows) {
  std::string html = "<title>Longa</title>";
  html += "<ul>";
  for (int i = 1; i <= 60; ++i) html += "<li>linha " + std::to_string(i) + "</li>";
  html += "</ul>";
  Page("longa.html", html);
  Strings rows;
  const Strings said = Keys("longa.html", [&] {
    Home();
    Press(vk::kNext);
    Then([&] { rows = {PageRow(2), PageRow(25)}; });
  });
  EXPECT_EQ(said, (Strings{"linha 1", "linha 24"}));
  EXPECT_EQ(rows, (Strings{"\x95 linha 24", " 40%  linha 24 de 60  t\xedtulos: 0  links: 0  p\xe1gina inteira  F1 ajuda"}));
}

TEST_F(ReaderTest, HeadingAndLinkKeys) {
  const struct {
    const char* name;
    std::function<void()> keys;
    Strings said;
  } cases[] = {
      {"headings", [] { Home(); Type("h"); Type("h"); Type("H"); },
       {"Gatos", "T\xedtulo n\xedvel 2, Ra\xe7" "as", "N\xe3o h\xe1 mais t\xedtulos abaixo.",
        "T\xedtulo n\xedvel 1, Gatos"}},
      {"links with k", [] { Home(); Type("k"); Type("k"); Type("K"); },
       {"Gatos", "a segunda", "uma que falta", "a segunda"}},
      {"links with tab", [] { Home(); Type("\t"); Type("\t"); Char('\t', kShift); Char('\t', kShift); },
       {"Gatos", "a segunda", "uma que falta", "a segunda", "N\xe3o h\xe1 mais links acima."}},
      {"the link on the last row, then none", [] { Type("k"); Type("k"); },
       {"o manual", "N\xe3o h\xe1 mais links abaixo."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    navelo::Reader = navelo::ReaderState{};
    EXPECT_EQ(Keys("inicio.html", c.keys), c.said);
  }
}

TEST_F(ReaderTest, LinksAreFollowedAndTheHistoryGoesBackAndForward) {
  std::string titleRow;
  const Strings said = Keys("inicio.html", [&] {
    Home();
    Type("k");
    Type("\r");  // the second page, read to its end
    Then([&] { titleRow = PageRow(1); });
    Press(vk::kHome, kCtrl);
    Type("k");
    Type("\r");  // the third
    Char(8);     // back to the second
    Press(vk::kLeft, kAlt);   // back to the first, read again from the link's row
    Press(vk::kRight, kAlt);  // forward to the second
    Char(8);                  // back to the first, left at its end by the reading
    Char(8);                  // nothing before the first
  });
  EXPECT_EQ(titleRow, " Segunda");
  // "Texto da segunda. Terceira" comes twice in a row at first: once from the arrival's reading
  // and once from Ctrl+Home on the same row. The same holds for "Terceira", first the link's text
  // and then the title of the page it opens.
  EXPECT_EQ(said, (Strings{"Gatos", "a segunda", "Segunda", "Texto da segunda. Terceira", "Texto da segunda. Terceira",
                           "Terceira", "Terceira", "Fim.",
                           "Segunda", "Texto da segunda. Terceira",
                           "In\xed" "cio", "Primeiro par\xe1grafo com a segunda e uma que falta.", "Ra\xe7" "as",
                           "lista com 2 itens. Siam\xeas", "Persa", "fora da lista. Veja o manual.",
                           "Segunda", "Texto da segunda. Terceira",
                           "In\xed" "cio", "Veja o manual.",
                           "N\xe3o h\xe1 p\xe1gina anterior."}));
}

// A failed load changes neither the page nor the place among its links: k after the missing file
// goes on to the third link. Nothing is put in the history, so Backspace still finds no earlier
// page.
TEST_F(ReaderTest, AFailedLinkIsToldAndThePageStays) {
  std::string status;
  const Strings said = Keys("inicio.html", [&] {
    Home();
    Type("k");
    Type("k");
    Type("\r");  // a file that is not there
    Then([&] { status = PageRow(25); });
    Type("k");
    Type("\r");  // a PDF
    Char(8);     // the history holds nothing: the failures left no page behind
  });
  EXPECT_EQ(said, (Strings{"Gatos", "a segunda", "uma que falta", "Arquivo n\xe3o encontrado.", "o manual",
                           "Este arquivo PDF est\xe1 danificado ou incompleto e n\xe3o p\xf4" "de ser lido. Aperte Control-Enter "
                           "para abri-lo no leitor de PDF do computador.",
                           "N\xe3o h\xe1 p\xe1gina anterior."}));
  EXPECT_EQ(status, "Arquivo n\xe3o encontrado.");
  // Read after the reader has closed: the headless screen still holds what was last drawn.
  EXPECT_EQ(PageRow(1), " In\xed" "cio");
}

// The menu takes its keys from the same script as the reader, so a queued step can read its rows
// while it is open. The second link leads to the missing file, but the choice has already moved
// the reader to that link's row, and the failure leaves it there.
TEST_F(ReaderTest, TheElementsListOpensOnTheLinksAndFollowsTheChoice) {
  Strings menuRows;
  const Strings said = Keys("inicio.html", [&] {
    Press(vk::kF1 + 6);  // F7
    Then([&] { menuRows = {PageRow(2), PageRow(3), PageRow(4)}; });
    Press(vk::kDown, 0);
    Type("\r");
    Press(vk::kF1 + 6);
    // This Esc closes the menu; the one Read adds is then left to close the reader.
    Type("\x1b");  // leaving the menu keeps the page
  });
  EXPECT_EQ(menuRows, (Strings{"a segunda", "uma que falta", "o manual"}));
  EXPECT_EQ(said, (Strings{"Lista de links", "Arquivo n\xe3o encontrado.", "Lista de links"}));
  EXPECT_EQ(PageRow(1), " In\xed" "cio");
  EXPECT_EQ(navelo::Reader.line, 2) << "the chosen link's row";
}

TEST_F(ReaderTest, SearchFindsTheTextAndF3TheNextMatch) {
  Page("busca.html", "<title>Busca</title><p>um gato</p><p>nada</p><p>outro GATO aqui</p>");
  std::vector<int> lines;
  const Strings said = Keys("busca.html", [&] {
    Home();
    Char(6, kCtrl);
    Type("gato\r");
    Then([&] { lines.push_back(navelo::Reader.line); });
    Press(vk::kF1 + 2);  // F3
    Then([&] { lines.push_back(navelo::Reader.line); });
    Press(vk::kF1 + 2);  // past the end: round from the top
    Then([&] { lines.push_back(navelo::Reader.line); });
    Char(6, kCtrl);
    Type("\x19rato\r");  // Ctrl+Y empties the field: a text that is nowhere
    Then([&] { lines.push_back(navelo::Reader.line); });
  });
  EXPECT_EQ(lines, (std::vector<int>{0, 4, 0, 0}));
  EXPECT_EQ(said.front(), "um gato");
  EXPECT_EQ(said[1], "Procurar");
  // Compared from the end, so that whatever the search field says while the text is being typed
  // does not matter here.
  EXPECT_EQ(Strings(said.end() - 6, said.end()),
            (Strings{"um gato", "outro GATO aqui", "Do in\xed" "cio da p\xe1gina.", "um gato", "Procurar",
                     "Texto n\xe3o encontrado."}));
}

TEST_F(ReaderTest, SearchFromTheEndOfThePageGoesRoundFromTheTop) {
  Page("fim.html", "<title>Fim</title><p>um gato</p><p>nada</p><p>mais nada</p>");
  int line = -1;
  const Strings said = Keys("fim.html", [&] {
    Press(vk::kEnd, kCtrl);
    Char(6, kCtrl);
    Type("gato\r");
    Then([&] { line = navelo::Reader.line; });
  });
  EXPECT_EQ(line, 0);
  EXPECT_EQ(Strings(said.end() - 2, said.end()), (Strings{"Do in\xed" "cio da p\xe1gina.", "um gato"}));
}

TEST_F(ReaderTest, HelpAndStatusRowsFitEightyColumns) {
  for (const std::string& line : navelo::HelpLines()) EXPECT_LE(line.size(), 80u) << line;
  const std::string pdf = "Este documento n\xe3o \xe9 uma p\xe1gina de texto: \xe9 um documento PDF. Aperte "
                          "Control-Enter para abri-lo no navegador do computador.";
  const std::string word(100, 'x');
  // Rows break at a space, which is dropped. In the PDF message "Aperte" ends at column 68 and "
  // Control-Enter" would make 82, so it moves to the next row. A word longer than a row is cut at
  // 80: 100 letters give rows of 80 and 20.
  const struct {
    std::string text;
    Strings rows;
  } cases[] = {
      {"Arquivo n\xe3o encontrado.", {"Arquivo n\xe3o encontrado."}},
      {std::string(80, 'a'), {std::string(80, 'a')}},
      {pdf,
       {"Este documento n\xe3o \xe9 uma p\xe1gina de texto: \xe9 um documento PDF. Aperte",
        "Control-Enter para abri-lo no navegador do computador."}},
      {std::string(80, 'b') + " fim", {std::string(80, 'b'), "fim"}},
      {word, {std::string(80, 'x'), std::string(20, 'x')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Strings rows = navelo::StatusRows(c.text);
    EXPECT_EQ(rows, c.rows);
    for (const std::string& row : rows) EXPECT_LE(row.size(), 80u);
  }
  for (const std::string& row : navelo::StatusRows(std::string(400, 'y'))) EXPECT_LE(row.size(), 80u);
}

// The message needs two rows, so it covers row 24 as well as the status row. The page ends at row
// 11, so once the next key takes the message away row 24 must be blank again.
TEST_F(ReaderTest, ALongFailureIsShownWholeAboveTheStatusRowAndThePageComesBack) {
  Strings shown;
  std::string rowAfter;
  Keys("inicio.html", [&] {
    Home();
    Type("k");
    Type("k");
    Type("k");
    Type("\r");  // the PDF
    Then([&] { shown = {PageRow(24), PageRow(25)}; });
    Press(vk::kUp);
    Then([&] { rowAfter = PageRow(24); });
  });
  EXPECT_EQ(shown, (Strings{"Este arquivo PDF est\xe1 danificado ou incompleto e n\xe3o p\xf4" "de ser lido. Aperte",
                            "Control-Enter para abri-lo no leitor de PDF do computador."}));
  EXPECT_EQ(rowAfter, "") << "the page's own row again (it has none there)";
}

TEST_F(ReaderTest, AltCtrlF9ReviewsTheScreenAndReadingGoesOnWhereItWas) {
  int reviewRow = 0, reviewColumn = 0, lineAfter = -1;
  const Strings said = Keys("inicio.html", [&] {
    Home();
    Press(vk::kF1 + 8, kAlt | kCtrl);
    Press(vk::kPrior);  // the review goes to the title row
    Then([&] {
      reviewRow = console::WhereY();
      reviewColumn = console::WhereX();
    });
    Press(vk::kEscape, 0, 27);
    Press(vk::kDown);
    Then([&] { lineAfter = navelo::Reader.line; });
  });
  EXPECT_EQ(reviewRow, 1);
  EXPECT_EQ(reviewColumn, 1);
  EXPECT_EQ(said, (Strings{"Gatos", "em branco"}));
  EXPECT_EQ(lineAfter, 1);
}

TEST_F(ReaderTest, HelpIsSpokenAndAnyKeyGoesBackToThePage) {
  std::string helpRow;
  const Strings said = Keys("inicio.html", [&] {
    Press(vk::kF1);
    // The Esc is put straight into the headless keyboard from inside the step, while the help is
    // waiting for a key. The Esc queued by Read stays behind it to close the reader.
    Then([&] { helpRow = PageRow(2); platform::HeadlessType("\x1b"); });  // taken by the help, not the reader
  });
  EXPECT_EQ(said, navelo::HelpLines());
  // More lines than rows: the rows scrolled so that the last one said is at the bottom.
  ASSERT_GT(navelo::HelpLines().size(), static_cast<size_t>(navelo::kTextRows));
  // With the last line at the bottom, the top row holds the line kTextRows before the end: with 30
  // lines and 23 rows it would be index 7. The check above must come first, as the subtraction is
  // unsigned and would wrap if there were fewer lines than rows.
  EXPECT_EQ(helpRow, navelo::HelpLines()[navelo::HelpLines().size() - navelo::kTextRows]);
  EXPECT_EQ(PageRow(2), "Gatos");
}

// The menu opens on the chosen option, Azul, in row 2, so Roxo is in row 3 and Verde in row 4. One
// Down after the refusal reaches Verde, which shows the menu was still open and still on Roxo.
TEST_F(ReaderTest, ADisabledOptionIsRefusedAndTheOptionsMenuStaysOpen) {
  Page("cores.html",
       "<title>Cores</title><form action='r.html'><p><select name='s' aria-label='Cor'><option>Azul"
       "<option disabled>Roxo<option>Verde</select></p></form>");
  std::string menuRow;
  const Strings said = Keys("cores.html", [&] {
    Home();
    Type("c");
    Type("\r");  // the options' menu
    Press(vk::kDown);
    Type("\r");  // Roxo, disabled: refused, the menu stays on it
    Then([&] { menuRow = PageRow(3); });
    Press(vk::kDown);
    Type("\r");  // Verde
  });
  EXPECT_EQ(menuRow, "Roxo (indispon\xedvel)");
  EXPECT_NE(std::find(said.begin(), said.end(), "Esta op\xe7\xe3o est\xe1 indispon\xedvel."), said.end());
  EXPECT_EQ(said.back(), "Verde");
  // The index counts disabled options too: Azul is 0, Roxo 1 and Verde 2.
  EXPECT_EQ(navelo::Reader.document.fields.at(0).selected, 2);
}

// With no page to stay on, the reader still opens, titled "Navelo", with the failure as its text
// in row 2. It waits for Esc and returns 0 like any other run, which Read checks.
TEST_F(ReaderTest, AMissingFirstPageIsToldOnTheScreenAndInSpeech) {
  const Strings said = Read("nao-existe.html");
  EXPECT_EQ(said, (Strings{"Navelo", "Arquivo n\xe3o encontrado."}));
  EXPECT_EQ(PageRow(2), "Arquivo n\xe3o encontrado.");
}

// A page with an article among menus: three long paragraphs and a share bar inside it.
std::string ArticlePage() {
  std::string html = "<title>Gatos em casa</title><nav><ul><li><a href='/'>Menu</a></li></ul></nav><main>"
                     "<h1>Gatos em casa</h1>";
  for (const char* word : {"Um", "Dois", "Tres"}) {
    html += std::string("<p>") + word + ": o gato dom\xe9stico, que vive com as pessoas h\xe1 milhares de anos, gosta de "
            "dormir ao sol, de brincar com novelos e de ca\xe7" "ar o que se mexe pelo quintal, e pede comida.</p>";
    if (word[0] == 'U') html += "<div class='share'><a href='/fb'>Compartilhar</a></div>";
  }
  return html + "</main><footer><p>Rodap\xe9</p></footer>";
}

// Uses Read rather than Keys because the arrival's own reading is part of what is checked: it must
// start at the article's heading and leave out the menu, the share bar and the footer.
TEST_F(ReaderTest, ThePageOpensAtItsArticleAndAKeyReadsTheWholePage) {
  Page("artigo.html", ArticlePage());
  std::string statusArticle, statusWhole;
  int lineAfterUp = -1;
  Then([&] { statusArticle = PageRow(25); });
  Type("a");
  Then([&] { statusWhole = PageRow(25); });
  Home();
  Type("a");  // back to the article: reading goes to its start
  Press(vk::kUp);
  Then([&] { lineAfterUp = navelo::Reader.line; });
  const Strings said = Read("artigo.html");
  ASSERT_GE(said.size(), 3u);
  EXPECT_EQ(Strings(said.begin(), said.begin() + 2), (Strings{"Gatos em casa", "Gatos em casa"})) << "the title, then the article's heading";
  EXPECT_TRUE(said[2].starts_with("Um: o gato dom\xe9stico")) << said[2];
  EXPECT_EQ(std::count(said.begin(), said.end(), "Compartilhar"), 0) << "the share bar inside the article is passed over";
  EXPECT_EQ(std::count(said.begin(), said.end(), "Rodap\xe9"), 0);
  // "Fim do artigo." closes the arrival's reading, so the entries after it answer the keys one by
  // one: a, Ctrl+Home, a, Up.
  const auto end = std::find(said.begin(), said.end(), "Fim do artigo.");
  ASSERT_NE(end, said.end());
  EXPECT_EQ(*(end + 1), "P\xe1gina inteira.");
  EXPECT_EQ(*(end + 2), "fora de principal, navega\xe7\xe3o, lista com 1 item. Menu") << "the top is in other regions";
  EXPECT_EQ(*(end + 3), "S\xf3 o artigo.");
  EXPECT_EQ(*(end + 4), "em branco") << "Up from the article's start reaches what is above";
  EXPECT_NE(statusArticle.find("  artigo  "), std::string::npos) << statusArticle;
  EXPECT_NE(statusWhole.find("  p\xe1gina inteira  "), std::string::npos) << statusWhole;
  EXPECT_EQ(lineAfterUp, 1);
}

// The field is the first row, so Ctrl+Home already says it and f says it again on reaching it.
// Lowercase keys look below and capitals above: R finds no radio button over "Um", and e no edit
// field under the button. The form is left at its button, so Backspace says the title and reads
// from that row.
TEST_F(ReaderTest, FormKeysReachTickChooseAndSendAndBackKeepsTheValues) {
  Page("form.html",
       "<title>Formul\xe1rio</title><form action='resposta.html'><p><input name='q' aria-label='Busca'></p>"
       "<p><label><input type='checkbox' name='c'> Caixa</label></p>"
       "<p><select name='s' aria-label='Cor'><option>Azul<option>Verde</select></p>"
       "<p><input type='radio' name='r' value='1' aria-label='Um'> <input type='radio' name='r' value='2' aria-label='Dois' checked></p>"
       "<p><input type='submit' value='Enviar'></p></form>");
  Page("resposta.html", "<title>Resposta</title><p>Recebido.</p>");
  std::string row;
  const Strings said = Keys("form.html", [&] {
    Home();
    Type("f");
    Type("x");
    Type(" ");
    Then([&] { row = PageRow(4); });
    Type("c");
    Type("\r");  // the options' menu
    Press(vk::kDown);
    Type("\r");
    Type("r");
    Type(" ");
    Type("R");
    Type("b");
    Type("e");  // none below the button
    Type("\r");
    Char(8);
  });
  EXPECT_EQ(said, (Strings{"Busca, campo de edi\xe7\xe3o, vazio",
                           "Busca, campo de edi\xe7\xe3o, vazio",
                           "Caixa, caixa de sele\xe7\xe3o n\xe3o marcada",
                           "caixa de sele\xe7\xe3o marcada",
                           "Cor, caixa de combina\xe7\xe3o, Azul",
                           "Verde",
                           "Um, bot\xe3o de op\xe7\xe3o n\xe3o marcado",
                           "bot\xe3o de op\xe7\xe3o marcado",
                           "N\xe3o h\xe1 mais bot\xf5" "es de op\xe7\xe3o acima.",
                           "Enviar, bot\xe3o",
                           "N\xe3o h\xe1 mais campos de edi\xe7\xe3o abaixo.",
                           "Enviando.",
                           "Resposta", "Recebido.",
                           "Formul\xe1rio", "Enviar, bot\xe3o"}));
  EXPECT_EQ(row, "[x] Caixa");
  // Back on the form, as it was left.
  const auto& fields = navelo::Reader.document.fields;
  ASSERT_EQ(fields.size(), 6u);
  EXPECT_TRUE(fields[1].checked);
  EXPECT_EQ(fields[2].selected, 1);
  EXPECT_TRUE(fields[3].checked);
  EXPECT_FALSE(fields[4].checked);
}

// A PDF that asks for its password: asked with the field editor, no letter shown or said,
// asked again after a wrong one, then the document read; the password nowhere in the log.
TEST_F(ReaderTest, ALockedPdfAsksForItsPasswordWithoutEchoAndOpens) {
  const std::string plain = dir_ + "aberto.pdf", locked = dir_ + "trancado.pdf";
  cairo_surface_t* surface = cairo_pdf_surface_create(plain.c_str(), 595, 842);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, "Contrato");
  cairo_t* cr = cairo_create(surface);
  cairo_set_font_size(cr, 12);
  cairo_move_to(cr, 60, 90);
  cairo_show_text(cr, "Cl\xC3\xA1usula primeira.");
  // Cairo finishes the file when the last reference to the surface goes, so both the context and
  // the surface are released before qpdf reads it.
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  // qpdf takes the user password, the owner password and the key length in that order; the user
  // password is the one typed below.
  ASSERT_EQ(std::system(("qpdf --encrypt chave7 dono 256 -- " + plain + " " + locked).c_str()), 0);

  std::string prompt, masked;
  // The password is asked for before there is any page, so the first keys of the script go to the
  // field and not to the reader.
  Type("errada\r");
  Then([&] { prompt = PageRow(25); });
  Type("chave7");
  Then([&] { masked = PageRow(25); });
  Type("\r");
  const Strings said = Read("trancado.pdf");
  // PageRow cuts the blank after the colon, so an empty field leaves just the label. The six
  // letters typed next show as six asterisks.
  EXPECT_EQ(prompt, "Senha do PDF:");  // the field empty again after the wrong one
  EXPECT_EQ(masked, "Senha do PDF: ******");
  ASSERT_GE(said.size(), 4u);
  EXPECT_EQ(said[0], "Este PDF \xe9 protegido por senha. Digite a senha.");
  EXPECT_EQ(said[1], "Senha incorreta. Digite a senha.");
  EXPECT_EQ(said[2], "Contrato");
  EXPECT_EQ(said[3], "Documento PDF, 1 p\xe1gina.");
  for (const std::string& text : said) EXPECT_EQ(text.find("chave7"), std::string::npos) << text;
  std::ifstream log(platform::LogPath());
  // The extra parentheses round the first iterator keep the compiler from taking this line for a
  // function declaration.
  const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_EQ(logged.find("chave7"), std::string::npos);
}

// Records the text given to eSpeak NG, apart from spoken, which holds the Windows-1252 form;
// comparing the two shows which form each voice gets.
Strings handedToEspeak;
void OnHandedToEspeak(std::string_view text) { handedToEspeak.emplace_back(text); }

// A row with an emoji and a Cyrillic word: the console shows one cell for each character, so the
// link after them keeps its column; speech gets the row whole, eSpeak NG as the UTF-8 itself and
// the own voice as the spoken form, with nothing read as a question mark.
TEST_F(ReaderTest, ARowOutsideWindows1252IsShownOneCellEachAndSpokenWhole) {
  const std::string row = "Ol\xC3\xA1 \xF0\x9F\x98\x80 \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 segunda";
  Page("mundo.html", "<html><head><meta charset='utf-8'><title>Mundo \xF0\x9F\x98\x80</title></head><body><p>Ol\xC3\xA1 "
                     "\xF0\x9F\x98\x80 \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 <a href='segunda.html'>segunda</a></p></body></html>");
  std::string shown;
  Then([&] { shown = PageRow(2); });
  const Strings ownVoice = Read("mundo.html");
  EXPECT_EQ(shown, "Ol\xe1 ? ?????? segunda");
  // Counted in characters from 1: three for the greeting, a space, the emoji, a space, six
  // Cyrillic letters and a space make 13, so the link starts at 14. Counting the row's UTF-8 bytes
  // would give 24.
  EXPECT_EQ(navelo::Reader.document.links.at(0).column, 14);
  EXPECT_EQ(ownVoice, (Strings{platform::Utf8ToSpokenCp1252("Mundo \xF0\x9F\x98\x80"), platform::Utf8ToSpokenCp1252(row)}));
  for (const std::string& said : ownVoice) EXPECT_EQ(said.find('?'), std::string::npos) << said;

  ASSERT_TRUE(speech::SynthOpen(1, 0, 0, "", 4));
  speech::SynthActive = true;
  handedToEspeak.clear();
  speech::engines::SetEspeakHandOverObserver(&OnHandedToEspeak);
  Home();  // the row said again: eSpeak NG speaks on its own, and the key may cut the first reading
  // Esc only once the row is handed over: a key waiting would keep it from eSpeak NG.
  int tries = 0;
  // Puts itself back at the front of the script, ahead of the Esc that Read queued, until the row
  // is the last text handed over. After 2000 tries, some four seconds, it lets Esc through, so a
  // row that does not come fails the checks instead of hanging. It refers to itself, so it must
  // live until Read returns.
  std::function<void()> untilRowHanded = [&] {
    if (++tries < 2000 && (handedToEspeak.empty() || handedToEspeak.back() != row)) {
      script.push_front(untilRowHanded);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  };
  Then([&] { untilRowHanded(); });
  Read("mundo.html");
  // The observer and the voice are put away before the checks, since a failing ASSERT leaves the
  // test at once and would keep them on for the tests that follow.
  speech::engines::SetEspeakHandOverObserver(nullptr);
  speech::SynthClose();
  speech::SynthActive = false;
  ASSERT_GE(handedToEspeak.size(), 2u);
  EXPECT_EQ(handedToEspeak.front(), "Mundo \xF0\x9F\x98\x80");
  EXPECT_EQ(handedToEspeak.back(), row);
}

// A long PDF: the reader opens with its first pages, takes the others as they are read, and
// reading to the end goes on through every page, in order; the page then has all its rows.
TEST_F(ReaderTest, ALongPdfIsReadToItsLastPageWhileItsLaterPagesCome) {
  constexpr int kPages = 12;
  cairo_surface_t* surface = cairo_pdf_surface_create((dir_ + "longo.pdf").c_str(), 595, 842);
  cairo_t* cr = cairo_create(surface);
  for (int page = 1; page <= kPages; ++page) {
    cairo_set_font_size(cr, 12);
    cairo_move_to(cr, 60, 90);
    cairo_show_text(cr, ("Item " + std::to_string(page) + " da pauta.").c_str());
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);

  const Strings said = Read("longo.pdf");
  std::vector<int> pages;
  int items = 0;
  for (const std::string& text : said) {
    // "Página " is seven bytes in Windows-1252, so the number starts at offset 7.
    if (text.starts_with("P\xe1gina ")) pages.push_back(std::stoi(text.substr(7)));
    // An item counts only when it is the next one expected, so a page skipped or read out of order
    // leaves the total below twelve.
    if (text == "Item " + std::to_string(items + 1) + " da pauta.") ++items;
  }
  std::vector<int> all(kPages);
  for (int i = 0; i < kPages; ++i) all[static_cast<size_t>(i)] = i + 1;
  EXPECT_EQ(pages, all) << testing::PrintToString(said);
  EXPECT_EQ(items, kPages);
  // Reading to the end leaves the reader on the last line, so both numbers in the status row must
  // equal the lines the document has once its later pages are in.
  const std::string status = PageRow(25);
  const std::string rows = std::to_string(navelo::Reader.document.lines.size());
  EXPECT_NE(status.find("linha " + rows + " de " + rows), std::string::npos) << status;
}

}  // namespace
}  // namespace editor_testing
