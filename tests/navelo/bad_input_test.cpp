// Pages that try the reader's bounds: the largest page it takes, elements nested a hundred
// thousand deep, a page of nothing but scripts, binary bytes served as text/html. Each is read
// without a fault into a document of bounded size; a larger page is refused and told. The
// bounds: a page of at most kMaxPageBytes (8 MiB) is read, a larger one refused unread;
// elements nested deeper than 256 no longer count as the article's containers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "navelo/decode.h"
#include "navelo/document.h"
#include "navelo/fetch.h"

namespace {

constexpr char kAddress[] = "https://jornal.com.br/p";

// Every row well-formed UTF-8 and at most a screen wide.
void ExpectRowsFit(const navelo::Document& document) {
  for (const navelo::Line& line : document.lines) {
    ASSERT_EQ(navelo::FirstMalformedUtf8(line.text), std::string::npos);
    ASSERT_LE(navelo::CodePoints(line.text), static_cast<size_t>(navelo::kLineWidth));
  }
}

TEST(BadInputTest, TheLargestPageTakenIsReadAndALargerOneRefused) {
  std::string page = "<title>Grande</title><h1>Grande</h1>";
  const std::string paragraph =
      "<div class='texto'><p>Um par\xc3\xa1grafo, com v\xc3\xadrgulas, que se repete muitas vezes, at\xc3\xa9 a "
      "p\xc3\xa1gina ficar t\xc3\xa3o grande quanto o leitor aceita ler, e nem um byte a mais, como se fosse o texto "
      "de um artigo muito, muito comprido.</p></div>";
  while (page.size() + paragraph.size() < navelo::kMaxPageBytes) page += paragraph;
  const navelo::PageResult result = navelo::PageFromBody(kAddress, "text/html; charset=utf-8", page);
  ASSERT_TRUE(result.ok);
  ExpectRowsFit(result.document);
  EXPECT_GE(result.document.articleStart, 0);
  // Rows stay in proportion to the text: a row holds up to 80 of the page's characters.
  EXPECT_LT(result.document.lines.size(), page.size() / 40);

  // A 50 MB page is refused before it is read, and the user told why.
  const std::string path = testing::TempDir() + "/grande.html";
  { std::ofstream(path) << "<p>"; }
  std::filesystem::resize_file(path, 50u * 1024 * 1024);
  const navelo::PageResult large = navelo::FetchPage(path);
  EXPECT_FALSE(large.ok);
  EXPECT_EQ(large.failure, "A p\xe1gina \xe9 grande demais para ser lida.");
  std::filesystem::remove(path);
}

TEST(BadInputTest, ElementsNestedAHundredThousandDeep) {
  for (const char* element : {"div", "span", "ul", "table"}) {
    SCOPED_TRACE(element);
    std::string page = "<title>Fundo</title>";
    for (int i = 0; i < 100000; ++i) page += std::string("<") + element + ">";
    page += "<p>O fundo do po\xc3\xa7o, com texto, v\xc3\xadrgulas e pontos, como um artigo tem.</p>";
    for (int i = 0; i < 100000; ++i) page += std::string("</") + element + ">";
    const navelo::PageResult result = navelo::PageFromBody(kAddress, "text/html", page);
    ASSERT_TRUE(result.ok);
    ExpectRowsFit(result.document);
  }
}

TEST(BadInputTest, APageOfNothingButScriptsIsToldAsDrawnByThem) {
  std::string page = "<html><head><title>S\xc3\xb3 scripts</title></head><body>";
  for (int i = 0; i < 2000; ++i) page += "<script>var x" + std::to_string(i) + " = '<p>nada</p>';</script>";
  page += "</body></html>";
  const navelo::PageResult result = navelo::PageFromBody(kAddress, "text/html", page);
  ASSERT_TRUE(result.ok);
  EXPECT_TRUE(result.document.needsScript);
  EXPECT_EQ(result.document.articleStart, -1);
  EXPECT_EQ(result.document.lines.size(), 2u) << "the notice alone, over two rows";
}

TEST(BadInputTest, BinaryBytesServedAsHtml) {
  std::string bytes;
  unsigned state = 12345;
  for (int i = 0; i < 1 << 20; ++i) {
    state = state * 1103515245u + 12345u;
    bytes += static_cast<char>(state >> 24);
  }
  for (const char* type : {"text/html", "text/html; charset=utf-8", "text/html; charset=shift_jis"}) {
    SCOPED_TRACE(type);
    const navelo::PageResult result = navelo::PageFromBody(kAddress, type, bytes);
    if (!result.ok) continue;  // told as a failure: fine
    ExpectRowsFit(result.document);
    navelo::Document shown = result.document;
    navelo::ToConsoleText(shown);
    for (size_t row = 0; row < shown.lines.size(); ++row) {
      ASSERT_EQ(shown.lines[row].text.size(), navelo::CodePoints(result.document.lines[row].text));
    }
  }
}

}  // namespace
