// End to end in a real terminal (tmux): navelo reading a page from a local file, its title
// heard and shown, a link followed with K and Enter, Backspace back, Esc the end; pages from a
// local HTTP server (Latin-1, a redirect, gzip, 404, a PDF, a body over the cap) and the
// failures of a first page; and tavirel's Enter on a chosen result starting the navelo built
// beside it, and coming back to the menu.
// The sound goes to SDL's disk driver and is compared with what this process's own speech
// makes of the same texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "console/console_fixture.h"
#include "net/local_server.h"
#include "net/stand_in_server.h"
#include "net/test_certificates.h"
#include "platform/audio.h"
#include "platform/audio_capture.h"
#include "platform/headless_backend.h"
#include "settings/ini.h"
#include "speech/config.h"
#include "speech/speak.h"
#include "support/audio_tap.h"
#include "support/spoken_here.h"
#include "support/e2e_support.h"
#include "support/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using e2e::Quote;
using e2e::ReadFile;

const char kArticle[] =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Artigo de teste</title>"
    "<style>body { font: 12px }</style></head><body>"
    "<nav><a href=\"/\">In\xC3\xAD" "cio do site</a></nav>"
    "<h1>Gatos dom&eacute;sticos</h1>"
    "<p>O gato &eacute; um mam&iacute;fero &amp; companheiro. Leia a <a href=\"segunda.html\">segunda p&aacute;gina</a>.</p>"
    "<h2>Cuidados</h2><ul><li>&Aacute;gua fresca</li><li>Ra&ccedil;&atilde;o</li></ul>"
    "<table><tr><th>Nome</th><th>Idade</th></tr><tr><td>Mimi</td><td>2</td></tr></table>"
    "</body></html>";
const char kSecond[] =
    "<html><head><title>Segunda p\xC3\xA1gina</title></head><body><p>Texto da segunda.</p></body></html>";

std::string JsonResult(const std::string& title, const std::string& content, const std::string& url) {
  return "{\"GsearchResultClass\":\"GwebSearch\",\"url\":\"" + url + "\",\"title\":\"" + title +
         "\",\"content\":\"" + content + "\"}";
}

std::string SearchAnswer(const std::vector<std::string>& results) {
  std::string joined;
  for (const std::string& r : results) joined += (joined.empty() ? "" : ",") + r;
  return "HTTP/1.0 200 OK\r\nContent-Type: text/javascript\r\n\r\nresponse({\"responseData\": {\"results\":[" +
         joined + "]}, \"responseDetails\": null, \"responseStatus\": 200});";
}

class NaveloEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = scratch_.path();
    for (const char* dir : {"/config/kalimo", "/start", "/paginas"}) fs::create_directories(root_ + dir);
    std::ofstream(root_ + "/config/kalimo/KALIMO.INI") << e2e::TerminalSettings(server_.Port());
    std::ofstream(root_ + "/paginas/artigo.html") << kArticle;
    std::ofstream(root_ + "/paginas/segunda.html") << kSecond;
    audioFile_ = root_ + "/audio.raw";
  }
  void TearDown() override { tap_.reset(); }

  void Start(const std::string& commandLine) {
    tap_ = std::make_unique<e2e::AudioTap>(audioFile_);
    const std::string inner = "exec env XDG_CONFIG_HOME=" + Quote(root_ + "/config") +
                              " SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + Quote(audioFile_) + " " + commandLine +
                              " 2>" + Quote(root_ + "/stderr");
    const std::string script = "cd " + Quote(root_ + "/start") + "; stty -g > " + Quote(root_ + "/before") +
                               "; sh -c " + Quote(inner) + "; echo $? > " + Quote(root_ + "/code") + "; stty -g > " +
                               Quote(root_ + "/after") + "; sleep 600";
    ASSERT_TRUE(tmux_.Start(script));
  }

  // Waits until the program is heard saying text after position from; where that ends.
  size_t WaitToHear(const std::string& text, size_t from, int seconds = 30) {
    return e2e::WaitToHear(*tap_, root_, text, from, seconds);
  }

  void ExpectEndedCleanly() {
    e2e::WaitForWrittenLine(root_ + "/after", 30);
    EXPECT_EQ(ReadFile(root_ + "/code"), "0\n");
    EXPECT_EQ(ReadFile(root_ + "/after"), ReadFile(root_ + "/before")) << "the terminal as it was";
  }

  testing_support::ScratchDir scratch_;
  testserver::LocalServer server_;
  e2e::TmuxSession tmux_{"navelo-e2e"};
  std::string root_, audioFile_;
  std::unique_ptr<e2e::AudioTap> tap_;
};

TEST_F(NaveloEndToEnd, ALocalPageIsShownAndReadALinkFollowedAndLeftAgain) {
  Start(Quote(NAVELO_PROGRAM) + " " + Quote(root_ + "/paginas/artigo.html"));
  ASSERT_TRUE(tmux_.WaitFor(" Artigo de teste", 1, 10));
  size_t at = WaitToHear("Artigo de teste", 0);
  ASSERT_NE(at, std::string::npos);
  const std::vector<std::string> rows = {tmux_.Row(2), tmux_.Row(4), tmux_.Row(6), tmux_.Row(8), tmux_.Row(9),
                                         tmux_.Row(11), tmux_.Row(12)};
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "Gatos dom\xC3\xA9sticos",
                      "O gato \xC3\xA9 um mam\xC3\xAD" "fero & companheiro. Leia a segunda p\xC3\xA1gina.",
                      "Cuidados", "\xE2\x80\xA2 \xC3\x81gua fresca", "\xE2\x80\xA2 Ra\xC3\xA7\xC3\xA3o", "Nome | Idade",
                      "Mimi | 2"}));
  EXPECT_EQ(tmux_.Screen().find("cio do site"), std::string::npos) << "the navigation is left out";
  // The whole page is read on arrival.
  at = WaitToHear("Mimi, 2", at);
  ASSERT_NE(at, std::string::npos);
  ASSERT_TRUE(tmux_.WaitFor("100%", 25, 10));

  tmux_.Keys("C-Home");
  ASSERT_TRUE(tmux_.WaitFor("linha 1 de 11", 25, 10));
  tmux_.Keys("k");
  at = WaitToHear("segunda p\xE1gina", at);
  tmux_.Keys("Enter");
  ASSERT_TRUE(tmux_.WaitFor(" Segunda p\xC3\xA1gina", 1, 10));
  EXPECT_EQ(tmux_.Row(2), "Texto da segunda.");
  at = WaitToHear("Segunda p\xE1gina", at);

  tmux_.Keys("BSpace");
  ASSERT_TRUE(tmux_.WaitFor(" Artigo de teste", 1, 10));
  at = WaitToHear("Artigo de teste", at);
  tmux_.Keys("Escape");
  ExpectEndedCleanly();
}

TEST_F(NaveloEndToEnd, TavirelsEnterStartsTheNaveloBesideItAndComesBackToTheMenu) {
  // The result's page on a web server (a result's address must be a web address to be opened).
  fs::create_directories(root_ + "/sitio");
  for (const auto& [name, page] : {std::pair{"artigo", kArticle}, std::pair{"segunda", kSecond}}) {
    std::ofstream(root_ + "/sitio/paginas_" + name + ".html.first") << page;
    std::ofstream(root_ + "/sitio/paginas_" + name + ".html.first.type") << "text/html; charset=utf-8";
  }
  testserver::StandInServer site(root_ + "/sitio");
  const std::string url = site.Base() + "/paginas/artigo.html";
  server_.QueueBytes(SearchAnswer({JsonResult("Artigo de teste", "Sobre gatos", url)}));
  Start(Quote(TAVIREL_PROGRAM));
  ASSERT_TRUE(tmux_.WaitFor("deseja buscar?", 0, 10));
  tmux_.Keys("gatos Enter");
  ASSERT_TRUE(tmux_.WaitFor("Brasil?"));
  tmux_.Keys("n");
  ASSERT_TRUE(tmux_.WaitFor("de 1 a 4?"));
  tmux_.Keys("1 Enter");
  ASSERT_TRUE(tmux_.WaitFor("Selecione o site desejado", 3, 15));
  tmux_.Keys("Enter");
  ASSERT_TRUE(tmux_.WaitFor("Aperte ENTER para chamar o Navelo", 0, 15));
  tmux_.Keys("Enter");

  ASSERT_TRUE(tmux_.WaitFor(" Artigo de teste", 1, 15));
  EXPECT_EQ(tmux_.Row(2), "Gatos dom\xC3\xA9sticos");
  // (Both programs write SDL's disk audio file while navelo runs; what is heard is checked above.)
  tmux_.Keys("C-Home");
  tmux_.Keys("k");
  tmux_.Keys("Enter");
  ASSERT_TRUE(tmux_.WaitFor(" Segunda p\xC3\xA1gina", 1, 10));
  tmux_.Keys("BSpace");
  ASSERT_TRUE(tmux_.WaitFor(" Artigo de teste", 1, 10));
  tmux_.Keys("Escape");

  // navelo ended: tavirel has the terminal again, with its menu.
  ASSERT_TRUE(tmux_.WaitFor("Selecione o site desejado", 3, 15));
  tmux_.Keys("Escape");
  ASSERT_TRUE(tmux_.WaitFor("Mais buscas (s/n)?", 0, 10));
  tmux_.Keys("n");
  ExpectEndedCleanly();
}

TEST_F(NaveloEndToEnd, PagesFromTheNetworkAndTheFailuresOfLinks) {
  const std::string site = root_ + "/site";
  fs::create_directories(site);
  const auto fixture = [&](const std::string& name, const std::string& body, const std::string& type) {
    std::ofstream(site + "/" + name + ".first", std::ios::binary) << body;
    std::ofstream(site + "/" + name + ".first.type") << type;
  };
  fixture("artigo.html",
          "<html><head><meta charset=utf-8><title>Artigo na rede</title></head><body><h1>Gatos &amp; felinos</h1>"
          "<p>Um texto longo sobre gatos, que ocupa mais de uma linha da tela: o gato dom\xC3\xA9stico \xC3\xA9 um "
          "mam\xC3\xAD" "fero carn\xC3\xADvoro da fam\xC3\xADlia dos fel\xC3\xAD" "deos.</p><ul>"
          "<li><a href='/latin1.html'>Latin</a></li><li><a href='/redirect-to?url=/destino.html'>Muda</a></li>"
          "<li><a href='/gzip'>Comprimida</a></li><li><a href='/status/404'>Falta</a></li>"
          "<li><a href='manual.pdf'>Manual</a></li><li><a href='/huge?bytes=9437184'>Grande</a></li></ul></body></html>",
          "text/html");
  fixture("latin1.html", "<title>P\xE1gina em Latin-1</title><p>A\xE7\xE3o e cora\xE7\xE3o.</p>",
          "text/html; charset=ISO-8859-1");
  fixture("destino.html", "<title>Destino</title><p>Chegou.</p>", "text/html; charset=utf-8");
  fixture("manual.pdf", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", "application/pdf");
  testserver::StandInServer server(site);

  Start(Quote(NAVELO_PROGRAM) + " " + Quote(server.Base() + "/artigo.html"));
  ASSERT_TRUE(tmux_.WaitFor(" Artigo na rede", 1, 15));
  EXPECT_EQ(tmux_.Row(2), "Gatos & felinos");
  EXPECT_EQ(tmux_.Row(4), "Um texto longo sobre gatos, que ocupa mais de uma linha da tela: o gato");
  EXPECT_EQ(tmux_.Row(5), "dom\xC3\xA9stico \xC3\xA9 um mam\xC3\xAD" "fero carn\xC3\xADvoro da fam\xC3\xADlia dos fel\xC3\xAD" "deos.");
  size_t at = WaitToHear("Artigo na rede", 0);
  ASSERT_NE(at, std::string::npos);

  // The n-th link from the top, followed.
  const auto follow = [&](int n) {
    tmux_.Keys("C-Home");
    for (int i = 0; i < n; ++i) tmux_.Keys("k");
    tmux_.Keys("Enter");
  };
  const struct {
    int link;
    std::string title;  // the page reached, or "" when it failed
    std::string shown;  // its second row, or the status row of the failure
  } cases[] = {
      {1, " P\xC3\xA1gina em Latin-1", "A\xC3\xA7\xC3\xA3o e cora\xC3\xA7\xC3\xA3o."},
      {2, " Destino", "Chegou."},
      {3, " gzip", "comprimido: a\xC3\xA7\xC3\xA3o"},
      {4, "", "Erro 404: p\xC3\xA1gina n\xC3\xA3o encontrada."},
      {5, "", "Este documento n\xC3\xA3o \xC3\xA9 uma p\xC3\xA1gina de texto: \xC3\xA9 um documento PDF."},
      {6, "", "A p\xC3\xA1gina \xC3\xA9 grande demais para ser lida."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    follow(c.link);
    if (!c.title.empty()) {
      ASSERT_TRUE(tmux_.WaitFor(c.title, 1, 15));
      EXPECT_EQ(tmux_.Row(2).substr(0, c.shown.size()), c.shown);
      tmux_.Keys("BSpace");
      ASSERT_TRUE(tmux_.WaitFor(" Artigo na rede", 1, 15));
    } else {
      ASSERT_TRUE(tmux_.WaitFor(c.shown.substr(0, 40), 25, 15));
      EXPECT_EQ(tmux_.Row(1), " Artigo na rede") << "the page stays";
    }
  }
  at = WaitToHear("A p\xE1gina \xE9 grande demais para ser lida.", at);
  EXPECT_NE(at, std::string::npos);
  tmux_.Keys("Escape");
  ExpectEndedCleanly();
}

TEST_F(NaveloEndToEnd, AFirstPageThatCannotBeFetchedIsToldAndEscOrAltF4Ends) {
  const testserver::TestCertificates& certificates = testserver::MakeTestCertificates();
  testserver::StandInServer secure(root_, &certificates.untrusted);
  const struct {
    std::string address;
    std::string shown;
    const char* key;  // that ends navelo
  } cases[] = {
      {"http://127.0.0.1:" + std::to_string(testserver::UnusedPort()) + "/",
       "N\xC3\xA3o consegui me conectar ao site: o servidor n\xC3\xA3o respondeu.", "Escape"},
      {"https://localhost:" + std::to_string(secure.Port()) + "/", "Falha na conex\xC3\xA3o segura com o site", "Escape"},
      {root_ + "/nada.html", "Arquivo n\xC3\xA3o encontrado.", "M-F4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    tmux_.Kill();
    e2e::Sleep(500);  // the old server gone before a new one takes the socket
    fs::remove(root_ + "/after");
    Start(Quote(NAVELO_PROGRAM) + " " + Quote(c.address));
    ASSERT_TRUE(tmux_.WaitFor(c.shown, 2, 20));
    EXPECT_EQ(tmux_.Row(1), " Navelo");
    tmux_.Keys(c.key);
    ExpectEndedCleanly();
  }
}

}  // namespace
