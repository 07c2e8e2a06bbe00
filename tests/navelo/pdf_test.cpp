// PDF documents that the tests make themselves with cairo (and qpdf for the encrypted one):
// tagged and untagged, with links, encrypted, scanned (pages that are only pictures), cut
// short and broken. Each is read or told, with no crash.
#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/console_fixture.h"
#include "navelo/fetch.h"
#include "navelo/pdf.h"
#include "navelo/pdf_ocr.h"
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
  const navelo::PdfReading read = navelo::ReadPdf(Path("digitalizado.pdf"), bytes, "", net::HttpWait{nullptr, [&] { ++sounds; }});
  ASSERT_EQ(read.outcome, navelo::PdfOutcome::kRead) << read.cause;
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
  EXPECT_NE(stopped.document.source.back().text.find("Reconhecimento interrompido: 0 de 2"), std::string::npos);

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

}  // namespace
