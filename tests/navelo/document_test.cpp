// Page layout and decoding: what a page becomes on the reader's rows, its links and headings,
// and how its bytes are read.
#include "navelo/document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "navelo/fetch.h"
#include "navelo/decode.h"

namespace {

using navelo::BlockKind;
using navelo::Document;
using Strings = std::vector<std::string>;

// Only the text of the rows is compared here; link spans and the mark that a row goes on in the
// next one are left out, so tests that care about those read document.lines directly.
Strings Rows(const Document& document) {
  Strings rows;
  for (const auto& line : document.lines) rows.push_back(line.text);
  return rows;
}

// A raw string, so its line breaks and the tab before "c" reach the parser as they stand. Outside
// <pre> they count as blanks: "O   gato", a line break and "é" come out as "O gato é". Inside
// <pre> they are kept, except the break right after the tag, which gives no row. Re-indenting this
// text would change what the test expects.
const char kArticle[] = R"(<!DOCTYPE html>
<html><head><title>  Gatos &amp; cia  </title>
<style>p { color: red }</style><script>var x = "<p>nada</p>";</script></head>
<body>
<h1>Gatos</h1>
<p>O   gato
   &eacute; um animal&nbsp;dom&eacute;stico &#8212; veja <a href="racas.html">as ra&ccedil;as</a>.</p>
<div hidden>escondido</div><p style="display: none">tamb&eacute;m escondido</p>
<p aria-hidden="true">oculto</p>
<h2 id="cuidados">Cuidados</h2>
<ul><li>&Aacute;gua</li><li>Comida <img src="r.png" alt="ra&ccedil;&atilde;o"></li></ul>
<ol start="3"><li>tr&ecirc;s</li><li><p>quatro</p></li></ol>
<table><tr><th>Nome</th><th>Idade</th></tr><tr><td><p>Mimi</p></td><td>2</td></tr></table>
<pre>
a  b
	c</pre>
<p>Linha um<br>linha dois</p>
<a href="https://outro.com.br/x?q=1#parte"><img src="i.png" alt=""></a>
<p><a href="#cuidados">Ir para cuidados</a></p>
</body></html>)";

TEST(DocumentTest, AnArticleIsLaidOutInBlocksWithTheirKinds) {
  // The address matters as well as the markup: relative links are resolved against it, with
  // index.html replaced by the link's own file name.
  const Document document = navelo::ParseHtmlPage(kArticle, "http://gatos.com.br/artigos/index.html");
  EXPECT_EQ(document.title, "Gatos & cia");
  // A blank row parts blocks, but not items of one list or rows of one table, and the hidden
  // elements leave neither text nor a blank row. The tab in <pre> becomes eight blanks. Literals
  // such as "\xa7" "as" are split because a hex escape would otherwise swallow the "a" after it.
  EXPECT_EQ(Rows(document), (Strings{
                                "Gatos",
                                "",
                                "O gato \xc3\xa9 um animal dom\xc3\xa9stico \xe2\x80\x94 veja as ra\xc3\xa7" "as.",
                                "",
                                "Cuidados",
                                "",
                                "\xe2\x80\xa2 \xc3\x81gua",
                                "\xe2\x80\xa2 Comida ra\xc3\xa7\xc3\xa3o",
                                "",
                                "3. tr\xc3\xaas",
                                "4. quatro",
                                "",
                                "Nome | Idade",
                                "Mimi | 2",
                                "",
                                "a  b",
                                "        c",
                                "",
                                "Linha um",
                                "linha dois",
                                "",
                                "Ir para cuidados",
                            }));
  // Blocks are not rows: the 22 rows above come from 12 blocks, since blank rows belong to none,
  // and both the <pre> and the paragraph with <br> are one block on two rows. Counting from 0,
  // "Cuidados" is block 2 and "quatro" block 6.
  ASSERT_EQ(document.blocks.size(), 12u);
  EXPECT_EQ(document.blocks[0].kind, BlockKind::kHeading);
  EXPECT_EQ(document.blocks[0].level, 1);
  EXPECT_EQ(document.blocks[2].kind, BlockKind::kHeading);
  EXPECT_EQ(document.blocks[2].level, 2);
  EXPECT_EQ(document.blocks[3].kind, BlockKind::kListItem);
  EXPECT_EQ(document.blocks[6].kind, BlockKind::kListItem) << "a paragraph inside an item is the item";
  EXPECT_EQ(document.blocks[7].kind, BlockKind::kTableRow);
  EXPECT_EQ(document.blocks[9].kind, BlockKind::kPreformatted);
  // A <br> starts a new row in lines but is a single blank in the text of the block.
  EXPECT_EQ(document.blocks[10].text, "Linha um linha dois");

  // The link with no text is not there.
  ASSERT_EQ(document.links.size(), 2u);
  EXPECT_EQ(document.links[0].text, "as ra\xc3\xa7" "as");
  EXPECT_EQ(document.links[0].address, "http://gatos.com.br/artigos/racas.html");
  // Rows count from 0 and columns from 1. "Gatos" is row 0 and the blank row 1, so the paragraph
  // is row 2; 36 characters come before "as raças", so it starts at column 37. Columns count
  // characters: in bytes the same text would start at offset 40, because é takes two bytes and the
  // dash three.
  EXPECT_EQ(document.links[0].line, 2);
  EXPECT_EQ(document.links[0].column, 37);
  ASSERT_EQ(document.lines[2].links.size(), 1u);
  EXPECT_EQ(document.lines[2].links[0].column, 37);
  // Also in characters: "as raças" is 8 characters but 9 bytes.
  EXPECT_EQ(document.lines[2].links[0].length, 8);
  EXPECT_EQ(document.links[1].address, "http://gatos.com.br/artigos/index.html#cuidados");
  // The value is a row index, counted from 0 with the blank rows included: "Cuidados" is the fifth
  // row.
  EXPECT_EQ(document.anchors.at("cuidados"), 4);
}

TEST(DocumentTest, LongTextWrapsAtTheLastBlankAndALinkKeepsItsPartOnEachRow) {
  // 70 + 1 + 20 makes 91 characters, more than the 80 of a row, so the break falls at the blank
  // and that blank is on neither row. The second word then fills columns 1 to 20, a blank takes
  // 21, and the link starts at 22.
  const std::string words = std::string(70, 'a') + " " + std::string(20, 'b');
  // With no blank to break at, the word is cut at the row's width: 80 characters and then the 5
  // left over.
  const std::string longWord = std::string(85, 'c');
  const Document document = navelo::ParseHtmlPage(
      "<p>" + words + " <a href='/l'>um link que passa da linha</a> fim</p><p>" + longWord + "</p>", "http://x.org/");
  EXPECT_EQ(Rows(document), (Strings{std::string(70, 'a'), std::string(20, 'b') + " um link que passa da linha fim", "",
                                     std::string(80, 'c'), "ccccc"}));
  ASSERT_EQ(document.links.size(), 1u);
  EXPECT_EQ(document.links[0].line, 1);
  EXPECT_EQ(document.links[0].column, 22);

  // A link cut by the row's end: one span on each row.
  const Document cut = navelo::ParseHtmlPage("<p>" + std::string(75, 'd') + " <a href='/l'>link partido</a></p>", "http://x.org/");
  // 75 letters, a blank and "link" make exactly 80, which still fits. The link starts at column 77
  // and its span there is 4 long; the blank at the break belongs to neither span, yet the link's
  // own text keeps it, as "link partido".
  EXPECT_EQ(Rows(cut), (Strings{std::string(75, 'd') + " link", "partido"}));
  ASSERT_EQ(cut.lines[0].links.size(), 1u);
  EXPECT_EQ(cut.lines[0].links[0].column, 77);
  EXPECT_EQ(cut.lines[0].links[0].length, 4);
  ASSERT_EQ(cut.lines[1].links.size(), 1u);
  EXPECT_EQ(cut.lines[1].links[0].length, 7);
  EXPECT_EQ(cut.links[0].text, "link partido");
}

TEST(DocumentTest, TitleFallsBackToTheFirstHeadingAndBrokenPagesStillGiveText) {
  EXPECT_EQ(navelo::ParseHtmlPage("<h2>Sem t&iacute;tulo</h2><p>x", "http://x.org/").title, "Sem t\xc3\xadtulo");
  // Three kinds of damage at once: paragraphs never closed, a </i> that closes nothing, and a byte
  // that cannot occur in UTF-8. A new <p> or <div> ends the open paragraph, the stray end tag is
  // ignored and the byte becomes "?".
  const Document broken = navelo::ParseHtmlPage("<p>um<p>dois <b>tr\xc3\xaas</i><div>qua\xfftro", "http://x.org/");
  EXPECT_EQ(Rows(broken), (Strings{"um", "", "dois tr\xc3\xaas", "", "qua?tro"}));
  EXPECT_TRUE(navelo::ParseHtmlPage("", "http://x.org/").lines.empty());
}

TEST(DocumentTest, AddressesAreMadeAbsolute) {
  const struct {
    const char* href;
    const char* base;
    const char* expected;
  } cases[] = {
      {"b.html", "http://s.com/a/index.html", "http://s.com/a/b.html"},
      {"../c.html", "http://s.com/a/b/", "http://s.com/a/c.html"},
      {"/raiz", "https://s.com/a/b", "https://s.com/raiz"},
      {"//cdn.com/x", "https://s.com/", "https://cdn.com/x"},
      {"http://outro.com", "https://s.com/", "http://outro.com/"},
      {"#topo", "http://s.com/p?x=1", "http://s.com/p?x=1#topo"},
      {" meu arquivo.html ", "http://s.com/d/", "http://s.com/d/meu%20arquivo.html"},
      {"a\xc3\xa7" "a.html", "http://s.com/", "http://s.com/a%C3%A7a.html"},
      {"irm\xe3.html", "/tmp/pasta/pagina.html", "file:///tmp/pasta/irm%E3.html"},
      {"mailto:a@b.com", "http://s.com/", "mailto:a@b.com"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.href);
    EXPECT_EQ(navelo::ResolveAddress(c.href, c.base), c.expected);
  }
  // A <base> element changes the base of the links after it.
  const Document based = navelo::ParseHtmlPage(
      "<head><base href='http://base.org/dir/'></head><a href='x'>x</a>", "http://s.com/");
  ASSERT_EQ(based.links.size(), 1u);
  EXPECT_EQ(based.links[0].address, "http://base.org/dir/x");
}

TEST(DocumentTest, TheBytesAreReadInTheCharacterSetTheyDeclare) {
  const std::string accented = "a\xc3\xa7\xc3\xa3o \xe2\x80\x9c" "x\xe2\x80\x9d";  // ação “x” in UTF-8
  const struct {
    const char* name;
    std::string contentType;
    // A std::string rather than a char pointer, because the UTF-16 body holds zero bytes; its
    // length of 24 is given by hand (the 2-byte mark and 11 units of 2 bytes) and must follow any
    // change to the literal.
    std::string body;
  } cases[] = {
      {"UTF-8 in the header", "text/html; charset=UTF-8", "<p>" + accented},
      {"Latin-1 in the header", "text/html; charset=ISO-8859-1", "<p>a\xe7\xe3o \x93x\x94"},
      {"quoted Windows-1252 in the header", "text/html;charset=\"windows-1252\"", "<p>a\xe7\xe3o \x93x\x94"},
      {"meta charset", "text/html", "<meta charset=iso-8859-1><p>a\xe7\xe3o \x93x\x94"},
      {"meta http-equiv", "", "<meta http-equiv='Content-Type' content='text/html; charset=windows-1252'><p>a\xe7\xe3o \x93x\x94"},
      {"the header before the meta", "text/html; charset=utf-8", "<meta charset=iso-8859-1><p>" + accented},
      {"a byte-order mark before the header", "text/html; charset=iso-8859-1", "\xef\xbb\xbf<p>" + accented},
      {"nothing declared, valid UTF-8", "", "<html><p>" + accented},
      {"nothing declared, not UTF-8", "", "<html><p>a\xe7\xe3o \x93x\x94"},
      {"UTF-16 with its mark", "text/html",
       std::string("\xff\xfe<\0p\0>\0a\0\xe7\0\xe3\0o\0 \0\x1c\x20x\0\x1d\x20", 24)},
      {"ISO-8859-15 through the converter", "text/html; charset=iso-8859-15", "<p>a\xe7\xe3o \xa4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases fix an order of precedence: byte-order mark, then header, then meta, then UTF-8 if
    // the bytes are valid, and Windows-1252 otherwise. Pages that declare ISO-8859-1 are read as
    // Windows-1252 too, which is why \x93 and \x94 become curly quotes.
    const navelo::PageResult page = navelo::PageFromBody("http://s.com/", c.contentType, c.body);
    ASSERT_TRUE(page.ok);
    ASSERT_FALSE(page.document.lines.empty());
    // The expected text is picked by the start of the case's name, so renaming that case changes
    // what is expected. Its byte \xa4 is the euro sign in ISO-8859-15 but another sign in
    // Windows-1252, which shows that the declared set was used.
    const std::string expected = std::string(c.name).starts_with("ISO-8859-15") ? "a\xc3\xa7\xc3\xa3o \xe2\x82\xac" : "a\xc3\xa7\xc3\xa3o \xe2\x80\x9cx\xe2\x80\x9d";
    EXPECT_EQ(page.document.lines[0].text, expected);
  }
}

TEST(DocumentTest, MalformedUtf8BecomesQuestionMarksAndTheRestStays) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"a\xc3\xa7\xc3\xa3o \xe2\x82\xac \xf0\x9f\x98\x80", "a\xc3\xa7\xc3\xa3o \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"a\xc0\xaf" "b", "a??b"},             // overlong
      {"\xed\xa0\x80", "???"},               // a surrogate
      {"x\xe2\x82", "x??"},                  // cut off at the end
      {"\xf4\x90\x80\x80", "????"},          // past U+10FFFF
      {std::string(9, 'a') + "\x80" + std::string(9, 'b'), std::string(9, 'a') + "?" + std::string(9, 'b')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(navelo::RepairUtf8(c.in), c.out) << c.in;
    // The two functions must agree: a malformed position is found exactly when the repair changes
    // the text.
    EXPECT_EQ(navelo::FirstMalformedUtf8(c.in) == std::string::npos, c.in == c.out) << c.in;
  }
}

TEST(DocumentTest, WhatIsNotAPageIsNamedInsteadOfShown) {
  const struct {
    const char* name;
    const char* address;
    std::string contentType;
    std::string body;
    // Serves for two checks: a page that is text must be ok and not notText, any other the
    // reverse.
    bool text;
    const char* said;  // part of the message, for the others
  } cases[] = {
      {"PDF by its type", "http://s.com/a", "application/pdf", "%PDF-1.4 ...", false, "PDF"},
      {"PDF by its bytes", "http://s.com/a", "application/octet-stream", "%PDF-1.7\n\0\0", false, "PDF"},
      {"image", "http://s.com/a.png", "image/png", "\x89PNG\r\n\x1a\n....", false, "imagem (image/png)"},
      {"plain text", "http://s.com/leia.txt", "text/plain", "linha um\nlinha dois\n\nsegundo par\xc3\xa1grafo", true, ""},
      {"a local page by its extension", "/tmp/x.htm", "", "<p>ok", true, ""},
      {"a local page by its bytes", "/tmp/x", "", "<!doctype html><p>ok", true, ""},
      {"a local binary", "/tmp/x.bin", "", std::string("\x01\x02\0\x03", 4), false, "desconhecido"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const navelo::PageResult page = navelo::PageFromBody(c.address, c.contentType, c.body);
    EXPECT_EQ(page.ok, c.text);
    EXPECT_EQ(page.notText, !c.text);
    if (!c.text) {
      EXPECT_NE(page.failure.find(c.said), std::string::npos) << page.failure;
      EXPECT_NE(page.failure.find("Control-Enter"), std::string::npos);
    }
  }
  // In plain text each line break starts a row, where HTML would make it a blank. With no title to
  // read, the last part of the address is used.
  const navelo::PageResult text = navelo::PageFromBody("http://s.com/leia.txt", "text/plain; charset=utf-8",
                                                       "linha um\nlinha dois\n\nsegundo par\xc3\xa1grafo");
  EXPECT_EQ(Rows(text.document), (Strings{"linha um", "linha dois", "", "segundo par\xc3\xa1grafo"}));
  EXPECT_EQ(text.document.title, "leia.txt");
}

TEST(DocumentTest, FailuresAreToldInPortuguese) {
  // The text is in Windows-1252, one byte for each letter (\xe1 is á), unlike the UTF-8 of a
  // parsed page. The status decides only when there is no transport error: below, kTooLarge is
  // told although the status is 200.
  EXPECT_EQ(navelo::FailureText(net::HttpError::kNone, 404), "Erro 404: p\xe1gina n\xe3o encontrada.");
  EXPECT_EQ(navelo::FailureText(net::HttpError::kNone, 503), "Erro 503: servi\xe7o indispon\xedvel.");
  EXPECT_EQ(navelo::FailureText(net::HttpError::kNone, 418), "Erro 418: o site recusou o pedido.");
  EXPECT_EQ(navelo::FailureText(net::HttpError::kTooLarge, 200), "A p\xe1gina \xe9 grande demais para ser lida.");
  EXPECT_NE(navelo::FailureText(net::HttpError::kTls, 0).find("certificado"), std::string::npos);
}

TEST(DocumentTest, LocalPathsAndFileAddresses) {
  const struct {
    const char* address;
    const char* path;
  } cases[] = {
      {"/tmp/a.html", "/tmp/a.html"},
      {"file:///tmp/a%20b.html#x", "/tmp/a b.html"},
      {"file://localhost/tmp/c.html", "/tmp/c.html"},
      {"pagina.html", "pagina.html"},
      {"http://s.com/a.html", ""},
      {"mailto:a@b.com", ""},
      {"file://outra-maquina/x", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    // An empty path means that the address is not a local file, which covers other schemes and a
    // file: address naming another machine. For a file: address the fragment is dropped and %20
    // decoded; a relative name comes back as it is.
    EXPECT_EQ(navelo::LocalPath(c.address), c.path);
  }
}

}  // namespace

namespace {

// The page keeps every letter in UTF-8; the console's Windows-1252 form has one column for
// each character, so links keep their columns in both.
TEST(DocumentTest, LettersOutsideTheCodePageAreKeptAndKeepTheirColumns) {
  const std::string cyrillic = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";  // Привет
  const std::string chinese = "\xE4\xBD\xA0\xE5\xA5\xBD";                          // 你好
  const std::string emoji = "\xF0\x9F\x98\x80";
  std::string longWord;
  for (int i = 0; i < 50; ++i) longWord += chinese;  // 100 characters, no blank
  // Not const, since ToConsoleText below rewrites the document in place.
  navelo::Document document = navelo::ParseHtmlPage(
      "<title>" + cyrillic + "</title><p>" + cyrillic + " <a href='/x'>" + chinese + "</a> " + emoji +
          " a\xC3\xA7\xC3\xA3o</p><p>" + longWord + "</p>",
      "http://s.com/");
  ASSERT_EQ(document.lines.size(), 4u);
  EXPECT_EQ(document.title, cyrillic);
  EXPECT_EQ(document.lines[0].text, cyrillic + " " + chinese + " " + emoji + " a\xC3\xA7\xC3\xA3o");
  ASSERT_EQ(document.lines[0].links.size(), 1u);
  // Six Cyrillic letters and a blank come first, so the link is at column 8 though its byte offset
  // is 13.
  EXPECT_EQ(document.lines[0].links[0].column, 8);
  EXPECT_EQ(document.lines[0].links[0].length, 2);
  // A word longer than a row is cut at 80 characters, not bytes, and the row says it goes on.
  EXPECT_EQ(navelo::CodePoints(document.lines[2].text), 80u);
  EXPECT_TRUE(document.lines[2].continues);
  // The second row starts at the byte where the first ended (80 characters of 3 bytes, 240), so
  // nothing is lost or split at the cut; 20 characters remain.
  EXPECT_EQ(document.lines[3].text, longWord.substr(document.lines[2].text.size()));

  navelo::ToConsoleText(document);
  EXPECT_EQ(document.title, "??????");
  EXPECT_EQ(document.lines[0].text, "?????? ?? ? a\xE7\xE3o");
  // After the conversion a character is one byte, so column 8 is simply index 7 of the row.
  EXPECT_EQ(document.lines[0].text.substr(7, 2), "??") << "the link where its column says";
  EXPECT_EQ(document.links[0].text, "??");
  // By now ç and ã are the single bytes \xE7 and \xE3, which are not valid UTF-8; converting them
  // once more as if they were would lose them.
  navelo::ToConsoleText(document);  // twice changes nothing
  EXPECT_EQ(document.lines[0].text, "?????? ?? ? a\xE7\xE3o");
}

}  // namespace
