// Browse mode's quick keys on small pages, on the headless console: what each key says, in
// order, from the page's top. Headings by level, tables cell by cell with their headers, a
// layout table read as text, nested lists, a news page's landmarks, the text past a menu of
// links, quotes and images; what entering and leaving says and shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "navelo/document.h"
#include "navelo/fetch.h"
#include "navelo/reader.h"
#include "platform/headless_backend.h"
#include "ui/editor_fixture.h"

namespace editor_testing {
namespace {

using Strings = std::vector<std::string>;

// Kept outside the fixture because OnSpoken is a plain function with no object to write to. Each
// run must clear it, or one page's speech would be counted with the next one's.
Strings spoken;
// The view is copied into a string, so the list stays valid after the speaker's buffer is gone.
void OnSpoken(std::string_view text) { spoken.emplace_back(text); }

std::string ScreenRow(int row) {
  // Trailing blanks are only the row's padding and are cut. A leading blank stays, which is why
  // the expected status texts begin with a space.
  std::string text = platform::HeadlessRow(row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Runs the real reader on a page written to a temporary directory and collects what it says. The
// reader's state and the spoken observer are global, so they are set before each test and put back
// after it.
class BrowseTest : public EditorTest {
 protected:
  void SetUp() override {
    // The base comes first, since the next line takes its path from the settings directory it
    // prepares.
    EditorTest::SetUp();
    dir_ = settings_.dir().path() + "/paginas/";
    navelo::Reader = navelo::ReaderState{};
    // With article mode off the pages open at their top and nothing is passed over, so the keys
    // can reach menus, asides and footers.
    navelo::Reader.articleMode = false;
    spoken.clear();
    navelo::SetSpokenObserver(&OnSpoken);
  }
  void TearDown() override {
    // The observer is removed before the base tears down, so that nothing said during the teardown
    // is recorded.
    navelo::SetSpokenObserver(nullptr);
    navelo::Reader = navelo::ReaderState{};
    EditorTest::TearDown();
  }

  // The page is opened at its top with the reading stopped at once; what the keys said.
  Strings Keys(const std::string& html, const std::function<void()>& keys) {
    // Input is queued first and consumed later: the marker, the keys and the closing Escape all
    // wait in the script until RunReader takes them in that order. A callback given to Then runs
    // when its turn comes, in the middle of the run.
    settings_.dir().Write("paginas/p.html", html);
    size_t arrival = 0;
    // Queued ahead of the keys, this notes how many things the page's arrival has said, so that
    // they can be cut from the result.
    Then([&] { arrival = spoken.size(); });
    keys();
    // Escape leaves the reader. Without it at the end of the script RunReader would still be
    // waiting for input.
    Type("\x1b");
    // Cleared after queuing but before the run, so the count noted by the marker is an index into
    // this run's speech alone.
    spoken.clear();
    navelo::Reader = navelo::ReaderState{};
    navelo::Reader.articleMode = false;
    EXPECT_EQ(navelo::RunReader(dir_ + "p.html"), 0);
    // Input left over means that the reader ended before it had taken every key, and the speech
    // would then be incomplete.
    EXPECT_TRUE(script.empty());
    return Strings(spoken.begin() + static_cast<long>(arrival), spoken.end());
  }
  // Ctrl+Home stops the arrival's reading and stands on the first row.
  static void Top() { Press(vk::kHome, kCtrl); }
  // With one argument Keys only queues characters, while the form with a page and a function runs
  // the reader. Test bodies call this one inside the function they pass to the other.
  static void Keys(std::string_view typed) { Type(typed); }

  std::string dir_;
};

// These pages are in Windows-1252 and name no charset, so the reader has to work out the encoding
// of the file itself.
const char kHeadings[] =
    "<title>T</title><h1>Um</h1><p>a</p><h2>Dois A</h2><p>b</p><h3>Tr\xeas A</h3><p>c</p><h2>Dois B</h2>"
    "<h3>Tr\xeas B</h3><p>d</p>";

// Five rows of three columns, counting the header. The 202 and its price each cover two rows, so
// the row of 10:00 has a single cell of its own, and "Total" covers the first two columns of the
// last row.
const char kTimetable[] =
    "<title>Hor\xe1rios</title><p>Antes.</p><table><caption>\xd4nibus</caption>"
    "<tr><th>Linha</th><th>Sa\xed" "da</th><th>Pre\xe7o</th></tr>"
    "<tr><th>101</th><td>08:00</td><td>R$ 5,50</td></tr>"
    "<tr><th rowspan=2>202</th><td>09:00</td><td rowspan=2>R$ 6,00</td></tr>"
    "<tr><td>10:00</td></tr>"
    "<tr><td colspan=2>Total</td><td>R$ 17,50</td></tr></table><p>Depois.</p>";

// One row of two long cells, with no header and no caption: nothing in it is worth announcing as a
// table.
const char kLayoutTable[] =
    "<title>T</title><table><tr><td>Uma coluna de texto corrido que s\xf3 arruma a p\xe1gina, longa como um "
    "par\xe1grafo de verdade.</td><td>Outra coluna de texto corrido, tamb\xe9m longa, que ningu\xe9m l\xea "
    "como c\xe9lula de tabela.</td></tr></table><p>Fim.</p>";

// Both lists have two items. The outer count must not include the items of the list nested in
// "Frutas".
const char kLists[] =
    "<title>T</title><p>Antes.</p><ul><li>Frutas<ul><li>Ma\xe7\xe3</li><li>Pera</li></ul></li><li>Legumes</li></ul>"
    "<p>Depois.</p>";

// There are two footers, and only the page's own is a landmark: the one inside the article, with
// "Autor", must not be stopped at.
const char kNews[] =
    "<title>T</title><header><p>Jornal</p><nav aria-label='Se\xe7\xf5" "es'><a href='a'>Pol\xedtica</a> "
    "<a href='b'>Esportes</a></nav></header><main><article><h1>Not\xed" "cia</h1><p>Texto.</p>"
    "<footer><p>Autor</p></footer></article></main><aside><p>Mais lidas</p></aside>"
    "<div role='search'><p>Busca</p></div><footer><p>Direitos</p></footer>";

// The first image has no alternative text, so G must pass it by and go to the map.
const char kQuotesAndImages[] =
    "<title>T</title><p>In\xed" "cio <img src='x.png'> <img src='m.png' alt='Mapa do Brasil'></p>"
    "<blockquote><p>Ser ou n\xe3o ser.</p></blockquote><p><img src='f.png' alt='Foto'></p>";

std::string Menu() {
  std::string html = "<title>T</title><h1>Menu</h1><ul>";
  // Thirty links in a row, so that N has a long stretch to skip before the first text outside a
  // link.
  for (int i = 1; i <= 30; ++i) html += "<li><a href='p" + std::to_string(i) + "'>Se\xe7\xe3o " + std::to_string(i) + "</a></li>";
  return html + "</ul><p>Aqui come\xe7" "a o texto.</p><p><a href='x'>Mais um</a></p>";
}

TEST_F(BrowseTest, QuickKeysSayWhatTheyReach) {
  // A key that finds nothing says so and stays where it is. In the first case 2, 2 and 2 give
  // "Dois A", "Dois B" and no more; 3 then finds "Três B" from there, 2 finds nothing further, and
  // @, which is Shift+2, goes back to "Dois B".
  const struct {
    const char* name;
    std::string page;
    std::function<void()> keys;
    // The first text is what Ctrl+Home says. It shows where the keys start from, but it is not
    // compared.
    Strings said;
  } cases[] = {
      {"headings of one level, forward and with Shift back", kHeadings,
       [] { Top(); Keys("22232@!1"); },
       {"Um", "T\xedtulo n\xedvel 2, Dois A", "T\xedtulo n\xedvel 2, Dois B", "n\xe3o h\xe1 mais t\xedtulos de n\xedvel 2",
        "T\xedtulo n\xedvel 3, Tr\xeas B", "n\xe3o h\xe1 mais t\xedtulos de n\xedvel 2", "T\xedtulo n\xedvel 2, Dois B",
        "T\xedtulo n\xedvel 1, Um", "n\xe3o h\xe1 mais t\xedtulos de n\xedvel 1"}},
      {"Shift+6 as ABNT2 and US keyboards give it", kHeadings, [] { Top(); Keys("^\xa8"); },
       {"Um", "n\xe3o h\xe1 mais t\xedtulos de n\xedvel 6", "n\xe3o h\xe1 mais t\xedtulos de n\xedvel 6"}},
      {"nested lists and their items", kLists, [] { Top(); Keys("llliiiiiIL"); },
       {"Antes.", "lista com 2 itens. Frutas", "lista com 2 itens. Ma\xe7\xe3", "n\xe3o h\xe1 mais listas", "Pera",
        "fora da lista. Legumes", "n\xe3o h\xe1 mais itens de lista", "n\xe3o h\xe1 mais itens de lista",
        "n\xe3o h\xe1 mais itens de lista", "lista com 2 itens. Pera", "lista com 2 itens. Ma\xe7\xe3"}},
      {"the landmarks of a news page", kNews, [] { Top(); Keys("ddddddddD"); },
       {"Jornal", "navega\xe7\xe3o Se\xe7\xf5" "es. Pol\xedtica Esportes", "principal. Not\xed" "cia",
        "complementar. Mais lidas", "pesquisa. Busca", "rodap\xe9. Direitos", "n\xe3o h\xe1 mais marcos",
        "n\xe3o h\xe1 mais marcos", "n\xe3o h\xe1 mais marcos", "pesquisa. Busca"}},
      {"N past a menu of 30 links", Menu(), [] { Top(); Keys("nnN"); },
       {"Menu", "Aqui come\xe7" "a o texto.", "n\xe3o h\xe1 mais texto fora de links", "Menu"}},
      {"quotes, and images with their text alone", kQuotesAndImages, [] { Top(); Keys("gqQgggG"); },
       {"In\xed" "cio Mapa do Brasil", "gr\xe1" "fico Mapa do Brasil", "cita\xe7\xe3o. Ser ou n\xe3o ser.",
        "n\xe3o h\xe1 mais cita\xe7\xf5" "es", "fora da cita\xe7\xe3o. gr\xe1" "fico Foto", "n\xe3o h\xe1 mais gr\xe1" "ficos",
        "n\xe3o h\xe1 mais gr\xe1" "ficos", "gr\xe1" "fico Mapa do Brasil"}},
      {"a layout table is text: no table to go to, nothing announced", kLayoutTable,
       [] { Top(); Keys("t"); Press(vk::kRight, kCtrl | kAlt); Press(vk::kEnd, kCtrl); },
       {"Uma coluna", "n\xe3o h\xe1 mais tabelas", "n\xe3o est\xe1 em uma tabela", "Fim."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Strings said = Keys(c.page, c.keys);
    // The first row is said by Ctrl+Home; a long first row is cut at 80 columns there.
    ASSERT_FALSE(said.empty());
    // Adding 1 to the start needs at least one element, which the assertion above ensures for what
    // was said and the table for what was expected.
    EXPECT_EQ(Strings(said.begin() + 1, said.end()), Strings(c.said.begin() + 1, c.said.end()));
  }
}

// Moving sideways says the column's header and moving down says the row's, each only when it
// changes. "Total" is an ordinary cell, so going down to its row says just "R$ 17,50".
TEST_F(BrowseTest, TableCellByCellSaysTheHeaderThatChanged) {
  const uint32_t kCtrlAlt = kCtrl | kAlt;
  const uint32_t kAltShift = kAlt | kShift;
  // Filled in by the callback during the run, so it can be checked only after Keys has returned.
  std::string status;
  const Strings said = Keys(kTimetable, [&] {
    Top();
    Keys("t");
    // Queued right after T, so it takes the status row while the cursor is on the table's first
    // cell.
    Then([&] { status = ScreenRow(25); });
    Press(vk::kRight, kCtrlAlt);
    Press(vk::kDown, kCtrlAlt);
    Press(vk::kRight, kCtrlAlt);
    Press(vk::kDown, kCtrlAlt);  // into the row of 202, whose price spans two rows
    Press(vk::kDown, kCtrlAlt);  // past the spanned row at once
    Press(vk::kDown, kCtrlAlt);
    // Going up from the last row enters the price at the lower of its two rows, so the next move
    // to the left lands on 10:00 and not on 09:00.
    Press(vk::kUp, kAltShift);
    Press(vk::kLeft, kAltShift);
    Press(vk::kHome, kCtrlAlt);
    Press(vk::kLeft, kCtrlAlt);
    // From the first column straight to the last, in the row of the total: the column changed, so
    // its header "Preço" is said again.
    Press(vk::kEnd, kCtrlAlt);
    Press(vk::kDown);
    Press(vk::kDown);
  });
  EXPECT_EQ(said, (Strings{"Antes.", "tabela com 5 linhas e 3 colunas, \xd4nibus. Linha", "Sa\xed" "da", "101: 08:00",
                           "Pre\xe7o: R$ 5,50", "202: R$ 6,00", "R$ 17,50", "borda da tabela", "202: R$ 6,00",
                           "Sa\xed" "da: 10:00", "Linha", "borda da tabela", "Pre\xe7o: R$ 17,50", "em branco",
                           "fora da tabela. Depois."}));
  // Only the beginning is compared, as the status row goes on with other text.
  EXPECT_TRUE(status.starts_with(" tabela com 5 linhas e 3 colunas, \xd4nibus ")) << status;
}

// A data table that fits 80 columns is shown with its columns lined up; spans keep their room.
TEST(TableLayout, ColumnsLineUpWhenTheTableFits) {
  std::string utf8;
  // The parser takes UTF-8 and the page is in Windows-1252, so it is converted first. The accented
  // letters used here have the same numbers in Unicode, and two bytes are enough for each.
  for (char c : std::string(kTimetable)) {
    // The cast matters where char is signed: an accented letter would be negative there and would
    // pass for ASCII.
    if (static_cast<unsigned char>(c) < 0x80) {
      utf8 += c;
    } else {
      // For í, 0xED, the top two bits give 0xC0 | 3 = 0xC3 and the low six give 0x80 | 0x2D =
      // 0xAD, the pair in the expected "Sa\xC3\xAD".
      utf8 += static_cast<char>(0xC0 | (static_cast<unsigned char>(c) >> 6));
      utf8 += static_cast<char>(0x80 | (static_cast<unsigned char>(c) & 0x3F));
    }
  }
  const navelo::Document document = navelo::ParseHtmlPage(utf8, "/tmp/p.html");
  Strings rows;
  for (const navelo::Line& line : document.lines) {
    // The bar between cells picks out the table's rows, since neither the paragraphs nor the
    // caption contain one.
    if (line.text.find('|') != std::string::npos) rows.push_back(line.text);
  }
  // "Total" gets the room of the two columns it covers, 5 + 3 + 5 = 13 characters, so its bar
  // stands under the second bar of the rows above. The room of the 202 that reaches down into the
  // next row is filled with no-break spaces.
  EXPECT_EQ(rows, (Strings{"Linha | Sa\xC3\xAD" "da | Pre\xC3\xA7o", "101   | 08:00 | R$ 5,50", "202   | 09:00 | R$ 6,00",
                           "\xC2\xA0\xC2\xA0\xC2\xA0\xC2\xA0\xC2\xA0\xC2\xA0| 10:00 |", "Total         | R$ 17,50"}));
  // Too wide for 80 columns: each row's cells separated, as they come.
  const std::string wide = "<table><tr><th>" + std::string(50, 'a') + "</th><th>" + std::string(40, 'b') +
                           "</th></tr><tr><td>1</td><td>2</td></tr></table>";
  // The columns would need 50 + 3 + 40 = 93 characters, more than the 80 of a row.
  const navelo::Document wideDocument = navelo::ParseHtmlPage(wide, "/tmp/w.html");
  ASSERT_GE(wideDocument.lines.size(), 3u);
  // No padding is left: the cells follow one another with just the bar between them.
  EXPECT_EQ(wideDocument.lines.back().text, "1 | 2");
}

TEST_F(BrowseTest, ReadingIntoAndOutOfAListSaysSo) {
  std::string status;
  const Strings said = Keys(kLists, [&] {
    Top();
    Press(vk::kDown);
    Press(vk::kDown);
    // By now the cursor is on "Frutas", two rows below the top, so the status must name the outer
    // list.
    Then([&] { status = ScreenRow(25); });
    // Seven presses reach "Depois." and the eighth, at the last row, must add nothing to the
    // speech.
    for (int i = 0; i < 8; ++i) Press(vk::kDown);
  });
  // Going from "Pera" to "Legumes" leaves the inner list and is told, although the outer one goes
  // on. Leaving the outer list is told again at "Depois.".
  EXPECT_EQ(said, (Strings{"Antes.", "em branco", "lista com 2 itens. Frutas", "em branco", "lista com 2 itens. Ma\xe7\xe3", "Pera",
                           "em branco", "fora da lista. Legumes", "em branco", "fora da lista. Depois."}));
  EXPECT_TRUE(status.starts_with(" lista com 2 itens  ")) << status;
}

std::string FileText(const std::string& path) {
  // The path starts from the source directory given at build time, so the test does not depend on
  // where it is run. A file that does not open gives an empty string, and the searches for key
  // names in it then fail.
  std::ifstream in(std::string(KALIMO_SOURCE_DIR) + "/" + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each quick key is handled (on a page without what it looks for, it says so), and F1's help,
// the guide, the README and both manual pages name it. The docs are UTF-8, the help Windows-1252.
TEST_F(BrowseTest, EveryQuickKeyIsHandledAndNamedInHelpGuideReadmeAndManPages) {
  // A null means that the row has nothing of its own to look for there: I, for example, shares the
  // README's table row and the manual's entry with L, and @ is covered by the row of 2.
  const struct {
    const char* typed;
    const char* said;  // Windows-1252
    const char* help;  // Windows-1252
    const char* guide;
    const char* readme;
    const char* man;
  } keys[] = {
      {"2", "n\xe3o h\xe1 mais t\xedtulos de n\xedvel 2", "1 a 6: pr\xf3ximo t\xedtulo daquele n\xedvel; com Shift, o anterior.",
       "- **1** a **6**: próximo título daquele nível; com Shift, o anterior.", "| 1 to 6, Shift+1 to Shift+6 |",
       ".BR 1 \" ... \" 6 \", \" Shift+1 \" ... \" Shift+6"},
      {"@", "n\xe3o h\xe1 mais t\xedtulos de n\xedvel 2", nullptr, nullptr, nullptr, nullptr},
      {"l", "n\xe3o h\xe1 mais listas", "L e Shift L: pr\xf3xima lista e lista anterior.", "- **L** e **Shift L**: próxima lista",
       "| L, Shift+L, I, Shift+I |", ".BR L \", \" Shift+L \", \" I \", \" Shift+I"},
      {"i", "n\xe3o h\xe1 mais itens de lista", "I e Shift I: pr\xf3ximo item de lista e item anterior.",
       "**I** e **Shift I**: próximo item", nullptr, nullptr},
      {"d", "n\xe3o h\xe1 mais marcos", "D e Shift D: pr\xf3ximo marco da p\xe1gina", "- **D** e **Shift D**: próximo marco",
       "| D, Shift+D |", ".BR D \", \" Shift+D"},
      {"n", "n\xe3o h\xe1 mais texto fora de links", "N e Shift N: pr\xf3ximo texto fora de links",
       "- **N** e **Shift N**: próximo texto fora de links", "| N, Shift+N |", ".BR N \", \" Shift+N"},
      {"q", "n\xe3o h\xe1 mais cita\xe7\xf5" "es", "Q e Shift Q: pr\xf3xima cita\xe7\xe3o", "- **Q** e **Shift Q**: próxima citação",
       "| Q, Shift+Q, G, Shift+G |", ".BR Q \", \" Shift+Q \", \" G \", \" Shift+G"},
      {"g", "n\xe3o h\xe1 mais gr\xe1" "ficos", "G e Shift G: pr\xf3ximo gr\xe1" "fico", "**G** e **Shift G**: próximo gráfico", nullptr, nullptr},
      {"t", "n\xe3o h\xe1 mais tabelas", "T e Shift T: pr\xf3xima tabela e tabela anterior.", "- **T** e **Shift T**: próxima tabela",
       "| T, Shift+T |", ".BR T \", \" Shift+T"},
  };
  const std::vector<std::string>& help = navelo::HelpLines();
  const std::string guide = FileText("docs/guia.md");
  const std::string readme = FileText("README.md");
  const std::string manEnglish = FileText("docs/man/navelo.1.in");
  const std::string manPortuguese = FileText("docs/man/pt_BR/navelo.1.in");
  auto inHelp = [&](const std::string& text) {
    // Part of a line is enough, but it must lie within one line: a text running over two help
    // lines would not be found.
    return std::any_of(help.begin(), help.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
  };
  std::string typed;
  Strings said;
  for (const auto& key : keys) {
    // All the keys are typed in a single run, in the table's order, so the expected speech is
    // built in the same order.
    typed += key.typed;
    said.push_back(key.said);
    // The check has to come first, because building a string from a null pointer is undefined.
    if (key.help) {
      EXPECT_TRUE(inHelp(key.help)) << key.help;
    }
    if (key.guide) {
      EXPECT_NE(guide.find(key.guide), std::string::npos) << key.guide;
    }
    if (key.readme) {
      EXPECT_NE(readme.find(key.readme), std::string::npos) << key.readme;
    }
    if (key.man) {
      // Both manuals are searched for the same text, so the key names and their markup must stay
      // identical in the two languages.
      EXPECT_NE(manEnglish.find(key.man), std::string::npos) << key.man;
      EXPECT_NE(manPortuguese.find(key.man), std::string::npos) << key.man;
    }
  }
  // A page of one paragraph has nothing for these keys to go to, not even other text for N. Each
  // key must therefore answer with its own message, after the row that Ctrl+Home says.
  EXPECT_EQ(Keys("<title>T</title><p>S\xf3 um par\xe1grafo.</p>", [&] { Top(); Keys(typed); }),
            [&] { Strings all{"S\xf3 um par\xe1grafo."}; all.insert(all.end(), said.begin(), said.end()); return all; }());
  // Reading to the end is Insert's alone now; the table keys are named with both chords.
  EXPECT_TRUE(inHelp("Insert: l\xea da linha atual at\xe9 o fim."));
  // L goes to the next list, so neither the help nor the guide may offer it as a key for reading
  // to the end.
  EXPECT_FALSE(inHelp("L ou Insert"));
  EXPECT_NE(guide.find("- **Insert**: lê da linha atual até o fim."), std::string::npos);
  EXPECT_EQ(guide.find("**L** ou **Insert**"), std::string::npos);
  EXPECT_NE(readme.find("| Insert | read from the current line to the end"), std::string::npos);
  EXPECT_TRUE(inHelp("Control Alt setas, ou Alt Shift setas"));
  EXPECT_NE(guide.find("**Control Alt setas**, ou **Alt Shift setas**"), std::string::npos);
  EXPECT_NE(readme.find("| Ctrl+Alt+arrows or Alt+Shift+arrows, Ctrl+Alt+Home, Ctrl+Alt+End |"), std::string::npos);
  EXPECT_NE(manEnglish.find("Ctrl+Alt+arrows \" or \" Alt+Shift+arrows"), std::string::npos);
}

}  // namespace
}  // namespace editor_testing
