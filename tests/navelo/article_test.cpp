// Finding a page's article: pages where it must be found (and where reading opens) and pages
// that must open at their top; pages drawn by JavaScript.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "navelo/document.h"

namespace {

using navelo::Document;

// A paragraph of an article: long, with commas and full stops, as an article's are.
std::string Paragraph(const std::string& word) {
  // The word comes first so that "Primeiro abre", "Segundo abre" and "Terceiro abre" each find one
  // paragraph. The literals break where the next letter would be read as part of the hexadecimal
  // escape.
  return "<p>" + word + " abre este par\xc3\xa1grafo, que fala de gatos, de c\xc3\xa3" "es e de outros bichos da casa. "
         "O gato dom\xc3\xa9stico, que vive com as pessoas h\xc3\xa1 milhares de anos, gosta de dormir ao sol, "
         "de brincar com novelos e de ca\xc3\xa7" "ar o que se mexe pelo quintal.</p>";
}

// Several labels here, such as "Entrar", "Assine" and "Esportes", are among the texts the cases
// expect to be left out. The article's paragraphs must not use them.
std::string Menu() {
  return "<ul class='menu'><li><a href='/'>In\xc3\xad" "cio</a></li><li><a href='/politica'>Pol\xc3\xadtica</a></li>"
         "<li><a href='/esportes'>Esportes</a></li><li><a href='/entrar'>Entrar</a></li>"
         "<li><a href='/assine'>Assine</a></li></ul>";
}

// The three opening words are those the test looks for in each page it reads. A page that places
// its paragraphs one by one must use the same three.
std::string Article() { return Paragraph("Primeiro") + Paragraph("Segundo") + Paragraph("Terceiro"); }

// The page as the console shows it (Windows-1252), where the reader meets it.
Document Page(const std::string& html, const std::string& address) {
  // Parsing takes and gives UTF-8, and the conversion then rewrites the document in place. That is
  // why the pages below spell é as \xc3\xa9 while the texts looked for in them spell it \xe9.
  Document document = navelo::ParseHtmlPage(html, address);
  navelo::ToConsoleText(document);
  return document;
}

// The rows read from where the page opens, in article mode, joined.
std::string ReadText(const Document& document) {
  // Each row ends in a newline, so a phrase that wraps onto the next row is not found. The texts
  // searched for are short for that reason.
  std::string text;
  for (int row = navelo::OpeningRow(document, true); row >= 0; row = navelo::NextReadingRow(document, row, true)) {
    text += document.lines[static_cast<size_t>(row)].text + "\n";
  }
  return text;
}

TEST(ArticleTest, TheArticleIsFoundAndReadingOpensAtItsHeading) {
  // In the third case the heading stands outside the container of the text, with a byline between
  // them: reading must open at that heading and still pass over the byline. In the fourth, the
  // contents list lies in the middle of the article, so leaving it out must not end the reading
  // before the second paragraph.
  const struct {
    const char* name;
    std::string html;
    std::string heading;               // the row reading opens at
    // Each text is looked for twice: it must be missing from the article and present when the
    // whole page is read.
    std::vector<std::string> leftOut;  // text of the page that is not read in article mode
  } cases[] = {
      {"a main element",
       "<header><nav>" + Menu() + "</nav><a href='/entrar'>Entrar</a> <a href='/assine'>Assine</a></header>"
       "<main><h1>Gatos em casa</h1>" + Article() + "</main><footer><p>Rodap\xc3\xa9 do site, todos os direitos.</p></footer>",
       "Gatos em casa", {"Entrar", "Assine", "Rodap\xe9"}},
      {"an article element",
       "<div class='topo'>" + Menu() + "</div><article><h1>Gatos em casa</h1><div class='share'><a href='/fb'>"
       "Compartilhar no Facebook</a> <a href='/tw'>Compartilhar</a></div>" + Article() + "</article>"
       "<aside><h2>Mais lidas</h2><ul><li><a href='/a'>Outra not\xc3\xad" "cia qualquer</a></li></ul></aside>",
       "Gatos em casa", {"Pol\xedtica", "Compartilhar", "Mais lidas", "Outra not\xed" "cia"}},
      {"a division of paragraphs among menus and a sidebar, its heading just before it",
       "<div id='cabecalho'>" + Menu() + "</div><div class='sidebar'><p>Assine a nossa newsletter e receba, "
       "todos os dias, as not\xc3\xad" "cias mais importantes, as an\xc3\xa1lises e as colunas dos nossos autores.</p></div>"
       "<h1>Gatos em casa</h1><p class='byline'>Por Fulano de Tal, 3 de maio</p><div class='texto'>" + Article() + "</div>"
       "<div id='rodape'>" + Menu() + "</div>",
       "Gatos em casa", {"newsletter", "Fulano", "Esportes"}},
      {"an encyclopedia page with a table of contents",
       "<div id='content' role='main'><h1 id='firstHeading'>Gato</h1><div id='bodyContent'>" + Paragraph("Primeiro") +
       "<div id='toc' class='toc'><h2>Conte\xc3\xba" "do</h2><ul><li><a href='#historia'>1 Hist\xc3\xb3ria</a></li>"
       "<li><a href='#racas'>2 Ra\xc3\xa7" "as</a></li><li><a href='#ver'>3 Ver tamb\xc3\xa9m</a></li></ul></div>"
       "<h2 id='historia'>Hist\xc3\xb3ria</h2>" + Paragraph("Segundo") + "<h2 id='racas'>Ra\xc3\xa7" "as</h2>" +
       Paragraph("Terceiro") + "</div></div><div id='mw-navigation'><h2>Menu de navega\xc3\xa7\xc3\xa3o</h2>" + Menu() + "</div>",
       "Gato", {"1 Hist\xf3ria", "3 Ver tamb\xe9m", "Menu de navega\xe7\xe3o"}},
      {"an article with comments below it",
       "<article><h1>Gatos em casa</h1>" + Article() + "</article><section id='comments'><h2>Coment\xc3\xa1rios</h2>"
       "<div class='comment'><p>Maria disse: gostei muito do texto, que explica bem, com calma e com exemplos, "
       "a vida dos gatos em apartamentos pequenos, e quero ler mais sobre isso, por favor, escrevam mais.</p></div>"
       "<div class='comment'><p>Jo\xc3\xa3o disse: discordo de quase tudo, porque os gatos, ao contr\xc3\xa1rio do "
       "que o texto diz, preferem a noite, o sil\xc3\xaancio e a solid\xc3\xa3o, e n\xc3\xa3o gostam de novelos.</p></div></section>",
       "Gatos em casa", {"Coment\xe1rios", "Maria disse", "Jo\xe3o disse"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Document document = Page("<title>Gatos em casa - Jornal</title>" + c.html, "https://jornal.com.br/gatos");
    // An assertion, not an expectation, because the next line uses the value as an index and -1
    // cast to size_t would be far out of range.
    ASSERT_GE(document.articleStart, 0);
    // The start is the heading's row, not that of the first paragraph, so the listener hears the
    // title first.
    EXPECT_EQ(document.lines[static_cast<size_t>(document.articleStart)].text, c.heading);
    const std::string read = ReadText(document);
    // Checking all three paragraphs catches an article that is cut short as well as one that opens
    // too late.
    for (const char* part : {"Primeiro abre", "Segundo abre", "Terceiro abre"}) EXPECT_NE(read.find(part), std::string::npos) << part;
    for (const std::string& clutter : c.leftOut) EXPECT_EQ(read.find(clutter), std::string::npos) << clutter << "\n" << read;
    // Nothing is removed: the whole page is there, and reading it all finds the rest.
    std::string whole;
    // With false the walk goes through the page from row 0 and skips no clutter.
    for (int row = 0; row >= 0; row = navelo::NextReadingRow(document, row, false)) whole += document.lines[static_cast<size_t>(row)].text + "\n";
    // This also guards the check above: a text misspelt in the table would be missing from both
    // readings, and fails here.
    for (const std::string& clutter : c.leftOut) EXPECT_NE(whole.find(clutter), std::string::npos) << clutter;
  }
}

TEST(ArticleTest, PagesWhereNoArticleStandsOutOpenAtTheirTop) {
  // Six headings with eight long links each make 48 headlines, far more words than the heading and
  // menu, but all of them inside links.
  std::string home = "<title>Jornal</title><h1>Jornal</h1>" + Menu();
  for (int section = 0; section < 6; ++section) {
    home += "<h2>Se\xc3\xa7\xc3\xa3o " + std::to_string(section) + "</h2><ul>";
    for (int n = 0; n < 8; ++n) {
      home += "<li><a href='/n" + std::to_string(section * 10 + n) + "'>Manchete n\xc3\xbamero " + std::to_string(n) +
              " sobre um assunto qualquer, com muitas palavras, como as manchetes t\xc3\xaam</a></li>";
    }
    home += "</ul>";
  }
  // The form has paragraphs, but they hold labels and fields and no prose, so their number must
  // not make an article of it.
  const std::string form =
      "<title>Contato</title><h1>Fale conosco</h1>" + Menu() + "<form action='/enviar' method='post'>"
      "<p><label>Nome <input name='nome'></label></p><p><label>E-mail <input type='email' name='email'></label></p>"
      "<p><label>Mensagem <textarea name='msg'></textarea></label></p><p><button>Enviar</button></p></form>";
  // An empty page has no row to open at, so the answer is -1 and not 0, and loops that run while
  // the row is at least 0 do not start.
  EXPECT_EQ(navelo::OpeningRow(navelo::ParseHtmlPage("", "https://jornal.com.br/"), true), -1) << "an empty page";
  for (const std::string& page : {home, form}) {
    const Document document = Page(page, "https://jornal.com.br/");
    EXPECT_EQ(document.articleStart, -1) << page;
    EXPECT_EQ(navelo::OpeningRow(document, true), 0);
    // Having no article is not the same as needing JavaScript: these pages have text of their own
    // and no scripts, so no notice may be added.
    EXPECT_FALSE(document.needsScript);
  }
}

TEST(ArticleTest, APageDrawnByJavaScriptIsToldAndItsNoscriptReadAfter) {
  // Written in Windows-1252, because Page converts the document before the rows are compared.
  const char kNotice[] =
      "Esta p\xe1gina precisa de JavaScript, que o Navelo n\xe3o executa. Tecle Control Enter para abri-la no navegador.";
  // The body has nothing to read outside the noscript: an empty container and a script. This is
  // what makes the page count as drawn by JavaScript.
  const Document app = Page(
      "<title>Aplicativo</title><div id='root'></div><script src='/app.js'></script>"
      "<noscript>Voc\xc3\xaa precisa ativar o JavaScript para usar este aplicativo.</noscript>",
      "https://app.com.br/");
  EXPECT_TRUE(app.needsScript);
  ASSERT_GE(app.lines.size(), 3u);
  // The notice is longer than the 80 columns of a row and so takes two, joined here with the space
  // at which it was wrapped.
  EXPECT_EQ(app.lines[0].text + " " + app.lines[1].text, kNotice);
  EXPECT_EQ(app.lines[3].text, "Voc\xea precisa ativar o JavaScript para usar este aplicativo.");

  // A page with its own text and a <noscript> about something else reads as always.
  const Document page = Page(
      "<title>Gatos</title><h1>Gatos</h1>" + Article() + "<script>contador()</script>"
      "<noscript>Ative o JavaScript para ver os coment\xc3\xa1rios.</noscript>",
      "https://jornal.com.br/");
  // This page has a script and a noscript too, so neither is enough for the notice. Its own
  // paragraphs decide, and row 0 stays the heading.
  EXPECT_FALSE(page.needsScript);
  EXPECT_EQ(page.lines[0].text, "Gatos");
}

}  // namespace
