// PDF documents that the tests make themselves with cairo (and qpdf for the encrypted one):
// tagged and untagged, with links, encrypted, scanned (pages that are only pictures), cut
// short and broken. Each is read or told, with no crash.
#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/console_fixture.h"
#include "navelo/engine.h"
#include "navelo/fetch.h"
#include "navelo/pdf.h"
#include "navelo/pdf_ocr.h"
#include "net/stand_in_server.h"
#include "platform/text_encoding.h"
#include "support/e2e_support.h"

namespace {

using Strings = std::vector<std::string>;

// UTF-8 texts as cairo draws them.
const char kTitle[] = "Relat\xC3\xB3rio anual da biblioteca";
const char kFirst[] = "A biblioteca municipal recebeu mais leitores neste ano.";
const char kSecond[] = "O acervo cresceu com livros doados pela comunidade.";
const char kLinkText[] = "Veja o site da prefeitura";

void Text(cairo_t* cr, double x, double y, double size, const char* text) {
  cairo_set_font_size(cr, size);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text);
}

// Two A4 pages: a heading in large type, two paragraphs, a link; then a second page. With
// tagged, each is marked with its structure (H1, P, Link) as a tagged PDF's author would.
void MakeTextPdf(const std::string& path, bool tagged) {
  cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 595, 842);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, "Relat\xC3\xB3rio 2025");
  cairo_t* cr = cairo_create(surface);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  auto open = [&](const char* tag) {
    if (tagged) cairo_tag_begin(cr, tag, "");
  };
  auto close = [&](const char* tag) {
    if (tagged) cairo_tag_end(cr, tag);
  };
  open("H1");
  Text(cr, 60, 90, 24, kTitle);
  close("H1");
  // Each line its own marked span, as word processors and browsers write them.
  open("P");
  open("Span");
  Text(cr, 60, 140, 11, kFirst);
  close("Span");
  open("Span");
  Text(cr, 60, 154, 11, kSecond);
  close("Span");
  close("P");
  open("P");
  cairo_tag_begin(cr, CAIRO_TAG_LINK, "uri='https://prefeitura.example.br/biblioteca'");
  Text(cr, 60, 200, 11, kLinkText);
  cairo_tag_end(cr, CAIRO_TAG_LINK);
  close("P");
  cairo_show_page(cr);
  open("P");
  Text(cr, 60, 90, 11, "Segunda folha do relat\xC3\xB3rio.");
  close("P");
  cairo_show_page(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

// Pages that are only pictures, as a scanner makes them: text drawn into a grey image at
// 150 dpi, the image placed on each page.
void MakeScannedPdf(const std::string& path, const Strings& pages) {
  cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 595, 842);
  cairo_t* cr = cairo_create(surface);
  for (const std::string& words : pages) {
    cairo_surface_t* scan = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1240, 1754);
    cairo_t* pen = cairo_create(scan);
    cairo_set_source_rgb(pen, 1, 1, 1);
    cairo_paint(pen);
    cairo_set_source_rgb(pen, 0, 0, 0);
    cairo_select_font_face(pen, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    Text(pen, 120, 200, 52, "Aviso Oficial");
    cairo_select_font_face(pen, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    Text(pen, 120, 320, 28, words.c_str());
    Text(pen, 120, 366, 28, "Atenciosamente, a secretaria.");
    cairo_destroy(pen);
    cairo_save(cr);
    cairo_scale(cr, 72.0 / 150.0, 72.0 / 150.0);
    cairo_set_source_surface(cr, scan, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(scan);
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

std::string ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// The blocks as "H1 text", "P text", "LI text".
Strings Blocks(const navelo::Document& document) {
  Strings blocks;
  for (const navelo::SourceBlock& block : document.source) {
    std::string kind = block.kind == navelo::BlockKind::kHeading ? "H" + std::to_string(block.level)
                       : block.kind == navelo::BlockKind::kListItem ? "LI"
                                                                     : "P";
    blocks.push_back(kind + " " + platform::Utf8ToCp1252(block.text));  // the page's text is UTF-8
  }
  return blocks;
}

class PdfTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return scratch_.path() + "/" + name; }
  testing_support::ScratchDir scratch_;
};

TEST_F(PdfTest, TaggedAndUntaggedDocumentsAreReadWithTheirHeadingsParagraphsAndLinks) {
  MakeTextPdf(Path("marcado.pdf"), true);
  MakeTextPdf(Path("simples.pdf"), false);
  const std::string title = "Relat\xf3rio 2025";
  const std::string heading = "Relat\xf3rio anual da biblioteca";
  const std::string paragraph = "A biblioteca municipal recebeu mais leitores neste ano. O acervo cresceu com "
                                "livros doados pela comunidade.";
  struct Case {
    const char* file;
    Strings blocks;
  } cases[] = {
      // The author's structure: no page headings.
      {"marcado.pdf",
       {"P Documento PDF, 2 p\xe1ginas.", "H1 " + heading, "P " + paragraph, "P Veja o site da prefeitura",
        "P Segunda folha do relat\xf3rio."}},
      // By pages, the heading from its type.
      {"simples.pdf",
       {"P Documento PDF, 2 p\xe1ginas.", "H1 P\xe1gina 1", "H2 " + heading, "P " + paragraph,
        "P Veja o site da prefeitura", "H1 P\xe1gina 2", "P Segunda folha do relat\xf3rio."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const navelo::PageResult result = navelo::FetchPage(Path(c.file));
    ASSERT_TRUE(result.ok) << result.failure << " " << result.cause;
    EXPECT_EQ(platform::Utf8ToCp1252(result.document.title), title);
    EXPECT_EQ(Blocks(result.document), c.blocks);
    ASSERT_EQ(result.document.links.size(), 1u);
    EXPECT_EQ(result.document.links[0].address, "https://prefeitura.example.br/biblioteca");
    EXPECT_EQ(platform::Utf8ToCp1252(result.document.links[0].text), "Veja o site da prefeitura");
    EXPECT_GE(result.document.links[0].line, 0);
  }

  // --dump reads it alike: the title, then the rows.
  const e2e::Finished dumped = e2e::RunWithoutTerminal({NAVELO_PROGRAM, "--dump", Path("simples.pdf")}, {},
                                                       scratch_.path());
  EXPECT_EQ(dumped.code, 0) << dumped.errors;
  EXPECT_EQ(dumped.output.substr(0, dumped.output.find('\n')), "Relat\xC3\xB3rio 2025");
  EXPECT_NE(dumped.output.find("\nP\xC3\xA1gina 2\n"), std::string::npos) << dumped.output;
}

// A tagged PDF as a browser prints a page: its headings, list and link as in the page, and
// its letters as the page wrote them (the browser's text comes back encoded twice, and the
// "\xed" of "matr\xedcula" loses its second byte on the way).
TEST_F(PdfTest, ABrowsersPrintOfAPageIsReadWithItsStructureAndEveryLetter) {
  std::ofstream(Path("edital.html"))
      << "<html><head><meta charset=utf-8><title>Edital de bolsas</title></head><body>"
         "<h1>Edital de bolsas 2026</h1><p>As inscri\xC3\xA7\xC3\xB5" "es v\xC3\xA3o at\xC3\xA9 sexta-feira.</p>"
         "<h2>\xC3\x8D" "NDICE E CONCLUS\xC3\x83O</h2><ul><li>RG e CPF</li><li>Comprovante de matr\xC3\xAD" "cula</li></ul>"
         "<p>Veja o <a href='https://universidade.example.br/edital'>edital completo</a>.</p></body></html>";
  const std::string print = platform::Cp1252ToUtf8(navelo::EngineProgram()) + (::geteuid() == 0 ? " --no-sandbox" : "") +
                            " --enable-logging=stderr --log-level=3 --user-data-dir=" + Path("perfil") +
                            " --no-pdf-header-footer --print-to-pdf=" + Path("edital.pdf") + " file://" +
                            Path("edital.html") + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(print.c_str()), 0) << print;
  const navelo::PageResult result = navelo::FetchPage(Path("edital.pdf"));
  ASSERT_TRUE(result.ok) << result.failure << " " << result.cause;
  EXPECT_EQ(Blocks(result.document),
            (Strings{"P Documento PDF, 1 p\xe1gina.", "H1 Edital de bolsas 2026", "P As inscri\xe7\xf5" "es v\xe3o at\xe9 sexta-feira.",
                     "H2 \xcd" "NDICE E CONCLUS\xc3O", "LI \x95 RG e CPF", "LI \x95 Comprovante de matr\xed" "cula",
                     "P Veja o edital completo."}));
  ASSERT_EQ(result.document.links.size(), 1u);
  EXPECT_EQ(result.document.links[0].address, "https://universidade.example.br/edital");
  EXPECT_EQ(result.document.links[0].text, "edital completo");
}

TEST_F(PdfTest, EncryptedBrokenAndCutShortFilesAreToldOrReadAsFarAsTheyGo) {
  MakeTextPdf(Path("simples.pdf"), false);
  // (cairo's link annotations leave qpdf a warning: the file is encrypted all the same.)
  ASSERT_EQ(std::system(("qpdf --warning-exit-0 --encrypt segredo dono 256 -- " + Path("simples.pdf") + " " +
                         Path("trancado.pdf") + " 2>/dev/null").c_str()),
            0);
  const std::string locked = ReadBytes(Path("trancado.pdf"));

  navelo::PageResult asked = navelo::FetchPage(Path("trancado.pdf"));
  EXPECT_FALSE(asked.ok);
  EXPECT_EQ(asked.failure, "Este PDF \xe9 protegido por senha.");
  ASSERT_EQ(asked.lockedPdf, locked);
  EXPECT_EQ(asked.cause.find("segredo"), std::string::npos);
  EXPECT_FALSE(navelo::UnlockPdf(asked, "errada"));
  EXPECT_EQ(asked.failure, "Senha incorreta.");
  EXPECT_TRUE(navelo::UnlockPdf(asked, "segredo")) << asked.failure;
  EXPECT_EQ(asked.document.title, "Relat\xC3\xB3rio 2025");

  // A password with accents (typed in the program's Windows-1252; AES-256 files take UTF-8).
  ASSERT_EQ(std::system(("qpdf --warning-exit-0 --encrypt 'cora\xC3\xA7\xC3\xA3o' dono 256 -- " + Path("simples.pdf") +
                         " " + Path("acento.pdf") + " 2>/dev/null").c_str()),
            0);
  navelo::PageResult accented = navelo::FetchPage(Path("acento.pdf"));
  ASSERT_FALSE(accented.lockedPdf.empty());
  EXPECT_FALSE(navelo::UnlockPdf(accented, "coracao"));
  EXPECT_TRUE(navelo::UnlockPdf(accented, "cora\xe7\xe3o")) << accented.failure;

  // Cut short: read as far as it goes and told, or told broken; never a crash.
  const std::string whole = ReadBytes(Path("simples.pdf"));
  for (size_t keep : {whole.size() * 3 / 4, whole.size() / 2, whole.size() / 10, size_t{9}}) {
    SCOPED_TRACE(keep);
    const navelo::PdfReading cut = navelo::ReadPdf("cortado.pdf", std::string_view(whole).substr(0, keep), "", {});
    if (cut.outcome == navelo::PdfOutcome::kRead) {
      EXPECT_NE(cut.document.source.front().text.find("O arquivo est\xC3\xA1 incompleto"), std::string::npos);
    } else {
      EXPECT_EQ(cut.outcome, navelo::PdfOutcome::kBroken);
    }
  }
  std::ofstream(Path("lixo.pdf"), std::ios::binary) << "%PDF-1.7\n\x01\x02 nada aqui";
  const navelo::PageResult broken = navelo::FetchPage(Path("lixo.pdf"));
  EXPECT_FALSE(broken.ok);
  EXPECT_EQ(broken.failure.find(navelo::kPdfBroken), 0u) << broken.failure;
  EXPECT_TRUE(broken.notText) << "Ctrl+Enter opens it in the desktop's viewer";
  // A page that only speaks of the signature is a page.
  std::ofstream(Path("fala.html")) << "<title>Formatos</title><p>O cabe\xC3\xA7" "alho %PDF-1.7 abre um PDF.</p>";
  EXPECT_TRUE(navelo::FetchPage(Path("fala.html")).ok);
}

TEST_F(PdfTest, AScannedDocumentIsRecognisedPageByPageAndWithoutTheDataTheUserIsToldWhatToInstall) {
  MakeScannedPdf(Path("digitalizado.pdf"), {"O prazo de matricula termina sexta-feira.", "A biblioteca fecha no feriado."});
  const std::string bytes = ReadBytes(Path("digitalizado.pdf"));
  int sounds = 0;
  navelo::PdfReading read = navelo::ReadPdf(Path("digitalizado.pdf"), bytes, "", net::HttpWait{nullptr, [&] { ++sounds; }});
  ASSERT_EQ(read.outcome, navelo::PdfOutcome::kRead) << read.cause;
  // The first page is there to read at once; the second is still being recognised.
  ASSERT_NE(read.rest, nullptr);
  const Strings first = Blocks(read.document);
  EXPECT_NE(std::find(first.begin(), first.end(), "H1 P\xe1gina 1"), first.end()) << testing::PrintToString(first);
  EXPECT_EQ(std::find(first.begin(), first.end(), "H1 P\xe1gina 2"), first.end()) << testing::PrintToString(first);
  navelo::FinishPdfPages(*read.rest, read.document);
  const Strings blocks = Blocks(read.document);
  ASSERT_GE(blocks.size(), 6u) << testing::PrintToString(blocks);
  EXPECT_EQ(blocks[0], "P Documento PDF, 2 p\xe1ginas. O texto foi reconhecido das imagens das p\xe1ginas e pode conter erros.");
  EXPECT_EQ(blocks[1], "H1 P\xe1gina 1");
  EXPECT_EQ(blocks[2], "H2 Aviso Oficial");
  EXPECT_NE(blocks[3].find("O prazo de matricula termina sexta-feira."), std::string::npos) << blocks[3];
  const auto second = std::find(blocks.begin(), blocks.end(), "H1 P\xe1gina 2");
  ASSERT_NE(second, blocks.end()) << testing::PrintToString(blocks);
  std::string rest;
  for (auto it = second; it != blocks.end(); ++it) rest += *it + "\n";
  EXPECT_NE(rest.find("A biblioteca fecha no feriado."), std::string::npos) << rest;

  // Esc during the first page: what was read is kept, and the stop told.
  const navelo::PdfReading stopped = navelo::ReadPdf("digitalizado.pdf", bytes, "", net::HttpWait{[] { return true; }, nullptr});
  ASSERT_EQ(stopped.outcome, navelo::PdfOutcome::kRead);
  EXPECT_EQ(stopped.rest, nullptr);
  EXPECT_NE(stopped.document.source.back().text.find("Reconhecimento interrompido: 0 de 2"), std::string::npos);
  // Stopped while the second is recognised: the first stays, and the stop is told after it.
  navelo::PdfReading later = navelo::ReadPdf("digitalizado.pdf", bytes, "", {});
  ASSERT_NE(later.rest, nullptr);
  navelo::StopPdfPages(*later.rest);
  navelo::TakePdfPages(*later.rest, later.document);
  const Strings keptBlocks = Blocks(later.document);
  EXPECT_EQ(keptBlocks[1], "H1 P\xe1gina 1");
  EXPECT_EQ(keptBlocks.back(), "P Reconhecimento interrompido: 1 de 2 p\xe1ginas lidas.") << testing::PrintToString(keptBlocks);

  // Without the recognition's Portuguese data.
  const char* before = std::getenv("TESSDATA_PREFIX");
  const std::string kept = before ? before : "";
  ::setenv("TESSDATA_PREFIX", scratch_.path().c_str(), 1);
  const navelo::PdfReading without = navelo::ReadPdf("digitalizado.pdf", bytes, "", {});
  if (before) ::setenv("TESSDATA_PREFIX", kept.c_str(), 1);
  else ::unsetenv("TESSDATA_PREFIX");
  ASSERT_EQ(without.outcome, navelo::PdfOutcome::kRead);
  EXPECT_EQ(Blocks(without.document), (Strings{"P Documento PDF, 2 p\xe1ginas.",
                                               "P Este PDF s\xf3 tem imagens; instale o tesseract-ocr-por para l\xea-lo."}));
}

// A long untagged document: pages of a chapter heading in large type and a paragraph; the one
// named has a link.
void MakeLongPdf(const std::string& path, int pages, int linkedPage) {
  cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 595, 842);
  cairo_t* cr = cairo_create(surface);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  for (int page = 1; page <= pages; ++page) {
    Text(cr, 60, 80, 20, ("Cap\xC3\xADtulo " + std::to_string(page)).c_str());
    Text(cr, 60, 120, 11, "O conselho aprovou as contas do m\xC3\xAAs e publicou a ata.");
    if (page == linkedPage) {
      cairo_tag_begin(cr, CAIRO_TAG_LINK, "uri='https://camara.example.br/atas'");
      Text(cr, 60, 160, 11, "P\xC3\xA1gina das atas");
      cairo_tag_end(cr, CAIRO_TAG_LINK);
    }
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

// The "Página N" headings of a document, in order.
std::vector<int> PageHeadings(const navelo::Document& document) {
  std::vector<int> pages;
  for (const std::string& block : Blocks(document)) {
    if (block.starts_with("H1 P\xe1gina ")) pages.push_back(std::stoi(block.substr(10)));
  }
  return pages;
}

TEST_F(PdfTest, ALongDocumentOpensWithItsFirstPagesAndTheOthersComeInOrderWithTheirLinks) {
  MakeLongPdf(Path("atas.pdf"), 40, 30);
  const std::string bytes = ReadBytes(Path("atas.pdf"));
  navelo::PdfReading reading = navelo::ReadPdf("atas.pdf", bytes, "", {});
  ASSERT_EQ(reading.outcome, navelo::PdfOutcome::kRead) << reading.cause;
  ASSERT_NE(reading.rest, nullptr);
  EXPECT_EQ(PageHeadings(reading.document), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Blocks(reading.document).front(), "P Documento PDF, 40 p\xe1ginas.");
  // As the reader holds it: names already in Windows-1252 when the later pages come.
  navelo::ToConsoleText(reading.document);
  navelo::FinishPdfPages(*reading.rest, reading.document);
  navelo::Document& document = reading.document;
  std::vector<int> all(40);
  for (int i = 0; i < 40; ++i) all[static_cast<size_t>(i)] = i + 1;
  EXPECT_EQ(PageHeadings(document), all);
  const Strings blocks = Blocks(document);
  EXPECT_NE(std::find(blocks.begin(), blocks.end(), "H2 Cap\xedtulo 40"), blocks.end())
      << "the later pages' headings by the size of the first pages' body";
  ASSERT_EQ(document.links.size(), 1u);
  EXPECT_EQ(document.links[0].text, "P\xe1gina das atas");
  EXPECT_EQ(document.links[0].address, "https://camara.example.br/atas");
  ASSERT_GE(document.links[0].line, 0);
  const navelo::Line& row = document.lines[static_cast<size_t>(document.links[0].line)];
  ASSERT_EQ(row.links.size(), 1u);
  EXPECT_EQ(row.links[0].link, 0);

  // Stopped at once: the pages read are kept in order, and the stop tells how many.
  navelo::PdfReading stopped = navelo::ReadPdf("atas.pdf", bytes, "", {});
  ASSERT_NE(stopped.rest, nullptr);
  navelo::StopPdfPages(*stopped.rest);
  navelo::TakePdfPages(*stopped.rest, stopped.document);
  const std::vector<int> kept = PageHeadings(stopped.document);
  ASSERT_GE(kept.size(), 3u);
  for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i], static_cast<int>(i + 1));
  EXPECT_EQ(navelo::PdfPagesRead(*stopped.rest), static_cast<int>(kept.size()));
  if (kept.size() < 40) {
    EXPECT_EQ(platform::Utf8ToCp1252(stopped.document.source.back().text),
              "Leitura interrompida: " + std::to_string(kept.size()) + " de 40 p\xe1ginas lidas.");
  }

  // --dump prints every page.
  const e2e::Finished dumped = e2e::RunWithoutTerminal({NAVELO_PROGRAM, "--dump", Path("atas.pdf")}, {}, scratch_.path());
  EXPECT_EQ(dumped.code, 0) << dumped.errors;
  EXPECT_NE(dumped.output.find("\nP\xC3\xA1gina 40\n\nCap\xC3\xADtulo 40\n"), std::string::npos) << dumped.output;
}

// A PDF over the bound of pages (8 MiB) is read, from the disk and from a server, up to its own
// bound; a page of that size is still refused.
TEST_F(PdfTest, APdfLargerThanAPageMayBeIsReadAndAPageThatLargeIsNot) {
  // A page whose picture does not compress (noise), with a line of text.
  cairo_surface_t* noise = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1800, 1800);
  unsigned char* pixels = cairo_image_surface_get_data(noise);
  uint32_t state = 12345;
  for (int i = 0; i < cairo_image_surface_get_stride(noise) * 1800; ++i) {
    state = state * 1664525u + 1013904223u;
    pixels[i] = static_cast<unsigned char>(state >> 24);
  }
  cairo_surface_mark_dirty(noise);
  cairo_surface_t* surface = cairo_pdf_surface_create(Path("grande.pdf").c_str(), 595, 842);
  cairo_t* cr = cairo_create(surface);
  cairo_save(cr);
  cairo_scale(cr, 0.1, 0.1);
  cairo_set_source_surface(cr, noise, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  Text(cr, 60, 400, 12, "Planta do terreno em alta resolu\xC3\xA7\xC3\xA3o.");
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  cairo_surface_destroy(noise);
  const std::string bytes = ReadBytes(Path("grande.pdf"));
  ASSERT_GT(bytes.size(), navelo::kMaxPageBytes);
  ASSERT_LT(bytes.size(), navelo::kMaxPdfBytes);

  const navelo::PageResult local = navelo::FetchPage(Path("grande.pdf"));
  ASSERT_TRUE(local.ok) << local.failure << " " << local.cause;
  EXPECT_NE(Blocks(local.document).back().find("Planta do terreno"), std::string::npos);

  testing_support::ScratchDir site;
  std::ofstream(site.path() + "/grande.pdf.first", std::ios::binary) << bytes;
  std::ofstream(site.path() + "/grande.pdf.first.type") << "application/octet-stream";  // known by its signature
  std::ofstream(site.path() + "/grande.html.first", std::ios::binary) << "<title>x</title>" << std::string(bytes.size(), 'x');
  std::ofstream(site.path() + "/grande.html.first.type") << "text/html";
  testserver::StandInServer server(site.path());
  net::HttpStart();
  const navelo::PageResult served = navelo::FetchPage(server.Base() + "/grande.pdf");
  ASSERT_TRUE(served.ok) << served.failure << " " << served.cause;
  EXPECT_NE(Blocks(served.document).back().find("Planta do terreno"), std::string::npos);

  std::ofstream(Path("grande.html"), std::ios::binary) << "<title>x</title>" << std::string(bytes.size(), 'x');
  for (const std::string& page : {Path("grande.html"), server.Base() + "/grande.html"}) {
    const navelo::PageResult refused = navelo::FetchPage(page);
    EXPECT_FALSE(refused.ok) << page;
    EXPECT_EQ(refused.failure, "A p\xe1gina \xe9 grande demais para ser lida.") << page;
  }
}

}  // namespace
