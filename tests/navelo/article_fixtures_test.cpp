// Small pages, each with the article text reading in article mode must give: where the article
// ends (comments, related lists, newsletter and author boxes, share rows, "leia também"), an
// article split across sibling containers, one known only from the page's metadata, and pages
// without one, which open at their top.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "navelo/article_signs.h"
#include "navelo/document.h"
#include "navelo/metadata.h"
#include "platform/text_encoding.h"

namespace {

using navelo::Document;

// The first word is the only part that varies, so the expected texts can tell which paragraph was
// read and in what order. The literal breaks after \xa3 and \xa7 because the next letter, e or a,
// is a hexadecimal digit and would be taken into the escape.
std::string Sentence(const std::string& first) {
  return first + " abre este par\xc3\xa1grafo, que fala de gatos, de c\xc3\xa3" "es e de outros bichos da casa. "
         "O gato dom\xc3\xa9stico, que vive com as pessoas h\xc3\xa1 milhares de anos, gosta de dormir ao sol, "
         "de brincar com novelos e de ca\xc3\xa7" "ar o que se mexe pelo quintal.";
}
// Built on Sentence, which the expected texts use too, so changing the wording changes page and
// expectation together.
std::string P(const std::string& first) { return "<p>" + Sentence(first) + "</p>"; }

// Links with no prose around them. No expected article holds any of these words, so a menu read by
// mistake fails the comparison.
std::string Menu() {
  return "<ul class='menu'><li><a href='/'>In\xc3\xad" "cio</a></li><li><a href='/politica'>Pol\xc3\xadtica</a></li>"
         "<li><a href='/esportes'>Esportes</a></li><li><a href='/assine'>Assine</a></li></ul>";
}

// The comment's prose is as long and as full of commas as an article paragraph, and its div has no
// class or id. What sets it apart on the page is its surroundings: the disqus_thread container and
// the heading above it.
std::string Comment(const std::string& who) {
  return "<div><p><b>" + who + "</b> escreveu: gostei muito do texto, que explica bem, com calma e com exemplos, "
         "a vida dos gatos em apartamentos pequenos, e quero ler mais sobre isso, por favor, escrevam mais.</p></div>";
}

// The blocks reading gives in article mode, from where it opens to the article's end, one a line.
std::string ArticleRead(const Document& document) {
  std::string text;
  // No block is numbered -1 here, since rows with a negative block are skipped below. So -1 means
  // that nothing has been added yet, and the text gets no leading newline.
  int lastBlock = -1;
  // OpeningRow and NextReadingRow both give a negative row when there is nothing to read, so a
  // document without rows yields an empty string.
  for (int row = navelo::OpeningRow(document, true); row >= 0; row = navelo::NextReadingRow(document, row, true)) {
    const navelo::Line& line = document.lines[static_cast<size_t>(row)];
    // A row that belongs to no block adds nothing and leaves lastBlock alone, so it cannot split a
    // block whose rows lie on both sides of it.
    if (line.block < 0) continue;
    // A paragraph wrapped over several rows is put back together with single spaces, and a newline
    // marks the change to another block. The result therefore does not depend on where the rows
    // were cut.
    if (line.block != lastBlock && lastBlock >= 0) text += "\n";
    else if (line.block == lastBlock) text += " ";
    text += line.text;
    lastBlock = line.block;
  }
  return text;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  // The newline goes before a line, and only once there is text, so nothing trails: "a" and "b"
  // give "a\nb", the same shape ArticleRead returns.
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

TEST(ArticleFixturesTest, EachPageGivesItsArticleText) {
  // Each case differs in what surrounds or interrupts the paragraphs. The heading "Recomendados
  // para iniciantes" must stay, because three paragraphs follow it in the same container, while
  // "Veja também" with its links must end the article. The caption carrying a credit is dropped
  // whole, and the one repeated for two pictures is read once.
  const struct {
    const char* name;
    std::string html;
    std::string article;  // empty: no article, reading opens at the page's top
  } cases[] = {
      {"no block qualifies: a main element of nothing but a share row",
       "<main><p class='share'>" + Sentence("Compartilhe") + " " + Sentence("Compartilhe") + " " + Sentence("Mais") +
           "</p></main>",
       ""},
      {"an article followed by comments, a related list and a newsletter box",
       "<div id='topo'>" + Menu() + "</div><div class='materia'><h1>Gatos em casa</h1>" + P("Primeiro") + P("Segundo") +
           P("Terceiro") + "</div><div id='disqus_thread'><h2>Coment\xc3\xa1rios</h2>" + Comment("Maria") +
           Comment("Jo\xc3\xa3o") + "</div><div><h3>Veja tamb\xc3\xa9m</h3><ul><li><a href='/a'>Cachorros em casa, "
           "o guia completo</a></li><li><a href='/b'>Peixes no aqu\xc3\xa1rio</a></li></ul></div>"
           "<div class='box-news'><h3>Receba as not\xc3\xad" "cias por e-mail</h3><p>Cadastre-se para receber, toda manh\xc3\xa3, "
           "um resumo das principais not\xc3\xad" "cias do dia, com an\xc3\xa1lises, colunas e muito mais.</p>"
           "<form><input type='email' name='e'><button>Assinar</button></form></div>",
       Lines({"Gatos em casa", Sentence("Primeiro"), Sentence("Segundo"), Sentence("Terceiro")})},
      {"an article split across two sibling containers",
       "<div id='topo'>" + Menu() + "</div><h1>Gatos em casa</h1><div class='bloco'>" + P("Primeiro") + P("Segundo") +
           "</div><div class='bloco'><figure><img src='g.jpg' alt=''><figcaption>Um gato ao sol.</figcaption></figure>" +
           P("Terceiro") + P("Quarto") + "</div>",
       Lines({"Gatos em casa", Sentence("Primeiro"), Sentence("Segundo"), "Um gato ao sol.", Sentence("Terceiro"), Sentence("Quarto")})},
      {"an article with a share row, an author box and \"leia tamb\xe9m\" inside its own container",
       "<div id='topo'>" + Menu() + "</div><article><h1>Gatos em casa</h1><div class='botoes'><a href='/fb'>Facebook</a> "
           "<a href='/tw'>Twitter</a> <a href='/wa'>WhatsApp</a></div>" + P("Primeiro") + P("Segundo") +
           "<p><strong>Leia tamb\xc3\xa9m:</strong> <a href='/c'>Cachorros em casa, o guia completo</a></p>" + P("Terceiro") +
           "<div class='box-autor'><img src='f.jpg' alt='Foto de Fulana'><p>Fulana de Tal \xc3\xa9 rep\xc3\xb3rter, escreve "
           "sobre bichos h\xc3\xa1 dez anos, e j\xc3\xa1 teve cinco gatos, dois c\xc3\xa3" "es e um papagaio.</p></div></article>",
       Lines({"Gatos em casa", Sentence("Primeiro"), Sentence("Segundo"), Sentence("Terceiro")})},
      {"a heading like a related box's that the article goes on after",
       "<div id='topo'>" + Menu() + "</div><div class='texto'><h1>Gatos em casa</h1>" + P("Primeiro") + P("Segundo") +
           "<h2>Recomendados para iniciantes</h2>" + P("Terceiro") + P("Quarto") + P("Quinto") + "</div>",
       Lines({"Gatos em casa", Sentence("Primeiro"), Sentence("Segundo"), "Recomendados para iniciantes", Sentence("Terceiro"),
              Sentence("Quarto"), Sentence("Quinto")})},
      {"pictures' captions: one with its credit, one the page repeats for each size of its picture",
       "<div id='topo'>" + Menu() + "</div><div class='texto'><h1>Gatos em casa</h1><figure><img src='a.jpg' alt=''>"
           "<figcaption>Um gato dorme ao sol da tarde (Foto: Ana Lima/Folhapress)</figcaption></figure>" + P("Primeiro") +
           "<figure><img src='b.jpg' alt=''><p>Gatos dormem at\xc3\xa9 dezesseis horas por dia.</p></figure><figure><img src='b2.jpg'"
           " alt=''><p>Gatos dormem at\xc3\xa9 dezesseis horas por dia.</p></figure>" + P("Segundo") +
           "<p>Cr\xc3\xa9" "dito: Jo\xc3\xa3o Reis</p>" + P("Terceiro") + "</div>",
       Lines({"Gatos em casa", Sentence("Primeiro"), "Gatos dormem at\xc3\xa9 dezesseis horas por dia.", Sentence("Segundo"),
              Sentence("Terceiro")})},
      {"an article known only from its JSON-LD",
       "<div id='app'></div><script type='application/ld+json'>{\"@context\":\"https://schema.org\","
           "\"@type\":\"NewsArticle\",\"headline\":\"Gatos em casa\",\"articleBody\":\"" + Sentence("Primeiro") +
           "\\n\\n" + Sentence("Segundo") + "\"}</script><script src='/app.js'></script>",
       Lines({"Gatos em casa", Sentence("Primeiro"), Sentence("Segundo")})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each page gets a title that begins with the article's heading and ends with the site's name.
    // The title itself is in none of the expected texts.
    const Document document = navelo::ParseHtmlPage("<title>Gatos em casa - Jornal</title>" + c.html, "https://jornal.com.br/gatos");
    if (c.article.empty()) {
      EXPECT_EQ(document.articleStart, -1);
      // Article mode is asked for here too: without an article it falls back to row 0 and does not
      // refuse to open.
      EXPECT_EQ(navelo::OpeningRow(document, true), 0);
    } else {
      EXPECT_EQ(ArticleRead(document), c.article);
      // ToConsoleText changes the document in place, so it works on a copy and the UTF-8 one stays
      // as parsed.
      navelo::Document shown = document;
      navelo::ToConsoleText(shown);
      // The expected text is converted as well, so this checks that the conversion keeps the row
      // order, the block numbers and the article's bounds, and not just the letters.
      EXPECT_EQ(ArticleRead(shown), platform::Utf8ToCp1252(c.article)) << "the same on the console";
    }
  }
}

TEST(ArticleFixturesTest, TheArticleIsReadFromTheJsonLdThePageCarries) {
  std::string deep;
  // A hundred thousand arrays opened and never closed. The parser must give up on them and return
  // empty metadata, without exhausting the stack.
  for (int i = 0; i < 100000; ++i) deep += "[";
  // In the first case the WebPage's headline comes before the NewsArticle's, yet the article's
  // must win. In the second, a script that does not parse must not stop the next one from being
  // read, and a headline given as an array counts by its text.
  const struct {
    const char* name;
    std::string scripts;  // each followed by 0x1E, as the walk keeps them
    std::string headline;
    // White space is tidied on the way: in the first case two newlines and two spaces become one
    // newline, and the three spaces after "Dois" become one.
    std::string body;
  } cases[] = {
      {"an article in a @graph", "{\"@graph\":[{\"@type\":\"WebPage\",\"headline\":\"P\xc3\xa1gina\"},{\"@type\":"
       "\"NewsArticle\",\"headline\":\"Gatos\",\"articleBody\":\"Um.\\n\\n  Dois   tr\xc3\xaas.\"}]}\x1e",
       "Gatos", "Um.\nDois tr\xc3\xaas."},
      {"a broken script, then an array", "{\"articleBody\": \x1e[{\"headline\":[\"Gatos\"],\"articleBody\":\"Um.\"}]\x1e",
       "Gatos", "Um."},
      {"a headline alone", "{\"@type\":\"BlogPosting\",\"headline\":\"Gatos\"}\x1e", "Gatos", ""},
      {"nested past any metadata", deep + "\x1e", "", ""},
      {"not JSON at all", "<!-- nada -->\x1e\x1e", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const navelo::ArticleMetadata metadata = navelo::ReadArticleMetadata(c.scripts);
    EXPECT_EQ(metadata.headline, c.headline);
    EXPECT_EQ(metadata.articleBody, c.body);
  }
}

TEST(ArticleFixturesTest, AHomePageOfLinkListsOpensAtItsTop) {
  std::string home = "<title>Jornal</title><h1>Jornal</h1>" + Menu();
  for (int section = 0; section < 5; ++section) {
    // The class "content" and the long headlines with commas make each section look a little like
    // an article. The page must still be taken for lists of links.
    home += "<section class='content'><h2>Se\xc3\xa7\xc3\xa3o " + std::to_string(section) + "</h2><ul>";
    for (int n = 0; n < 6; ++n) {
      // The address is section * 10 + n with n below 6, so all 30 links differ: the last is /n45.
      home += "<li><a href='/n" + std::to_string(section * 10 + n) + "'>Manchete n\xc3\xbamero " + std::to_string(n) +
              ", sobre um assunto qualquer, com muitas palavras, como as manchetes t\xc3\xaam</a><p>Resumo curto.</p></li>";
    }
    home += "</ul></section>";
  }
  const Document document = navelo::ParseHtmlPage(home, "https://jornal.com.br/");
  EXPECT_EQ(document.articleStart, -1);
  EXPECT_EQ(navelo::OpeningRow(document, true), 0);
}

}  // namespace

TEST(ArticleFixturesTest, APicturesCreditIsToldFromTheArticlesText) {
  // With 320 characters before it, a closing credit belongs to a paragraph and not to a caption,
  // so the whole text must not be taken for a credit.
  const std::string longText(320, 'a');
  // The false cases hold the same words in another role: an agency in brackets after a city opens
  // a news text, and "Foto do dia:" begins a sentence about the picture.
  const struct {
    std::string text;
    bool credit;
  } cases[] = {
      {"Yersinia pestis causes the plague (Image: GETTY)", true},
      {"Um gato ao sol (Foto: Ana Lima/Folhapress)", true},
      {"Image copyright Reuters", true},
      {"Credit: ESA", true},
      {"Cr\xc3\xa9" "dito: Jo\xc3\xa3o Reis", true},
      {"A worker loads trims into his truck. (AP Photo/Alan Diaz, File)", true},
      {"TOKYO (Reuters) - Asian shares slipped on Tuesday.", false},
      {"Foto do dia: o gato que dormiu no telhado.", false},
      {longText + " (Photo by Ana Lima/Getty Images)", false},
  };
  // A failure shows the first 60 characters, enough to tell the cases apart without printing the
  // 320 letters.
  for (const auto& c : cases) EXPECT_EQ(navelo::CreditsAPicture(c.text), c.credit) << c.text.substr(0, 60);
}
