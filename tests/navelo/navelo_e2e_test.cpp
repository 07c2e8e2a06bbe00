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
#include <regex>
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
    "<h1>Gatos dom&eacute;sticos</h1>"
    "<p>O gato &eacute; um mam&iacute;fero &amp; companheiro. Leia a <a href=\"segunda.html\">segunda p&aacute;gina</a>.</p>"
    "<h2>Cuidados</h2><ul><li>&Aacute;gua fresca</li><li>Ra&ccedil;&atilde;o</li></ul>"
    "<table><tr><th>Nome</th><th>Idade</th></tr><tr><td>Mimi</td><td>2</td></tr></table>"
    "</body></html>";
// Declares no character set: read from a file, its UTF-8 has to be recognised without help, while
// the server's fixture names it in the content type.
const char kSecond[] =
    "<html><head><title>Segunda p\xC3\xA1gina</title></head><body><p>Texto da segunda.</p></body></html>";

// Puts the texts into the JSON unescaped, so the arguments must hold no quotes or backslashes.
std::string JsonResult(const std::string& title, const std::string& content, const std::string& url) {
  return "{\"GsearchResultClass\":\"GwebSearch\",\"url\":\"" + url + "\",\"title\":\"" + title +
         "\",\"content\":\"" + content + "\"}";
}

// Builds the whole HTTP answer, the JSON wrapped in a call to response(). It has no
// Content-Length, so in HTTP/1.0 the body ends where the connection closes.
std::string SearchAnswer(const std::vector<std::string>& results) {
  std::string joined;
  for (const std::string& r : results) joined += (joined.empty() ? "" : ",") + r;
  return "HTTP/1.0 200 OK\r\nContent-Type: text/javascript\r\n\r\nresponse({\"responseData\": {\"results\":[" +
         joined + "]}, \"responseDetails\": null, \"responseStatus\": 200});";
}

// Runs a program in a tmux pane with its own configuration, start directory and sound file, all
// under one scratch directory. A test calls Start once the files it needs are written, drives the
// program with tmux_.Keys, waits on screen and sound, and ends with ExpectEndedCleanly, which
// reads what Start's script left behind.
class NaveloEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = scratch_.path();
    for (const char* dir : {"/config/kalimo", "/start", "/paginas"}) fs::create_directories(root_ + dir);
    // The settings carry the port of server_, which as a member is built before SetUp runs. Each
    // stream here is a temporary that closes at the end of its statement, so the files are
    // complete before a program reads them.
    std::ofstream(root_ + "/config/kalimo/KALIMO.INI") << e2e::TerminalSettings(server_.Port());
    std::ofstream(root_ + "/paginas/artigo.html") << kArticle;
    std::ofstream(root_ + "/paginas/segunda.html") << kSecond;
    audioFile_ = root_ + "/audio.raw";
  }
  void TearDown() override { tap_.reset(); }

  void Start(const std::string& commandLine) {
    tap_ = std::make_unique<e2e::AudioTap>(audioFile_);
    // exec puts the program in the place of the inner shell, so the exit code recorded is the
    // program's. SDL's disk driver writes the sound to the file that tap_ follows. Errors go to a
    // file and not over the screen under test.
    const std::string inner = "exec env XDG_CONFIG_HOME=" + Quote(root_ + "/config") +
                              " SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + Quote(audioFile_) + " " + commandLine +
                              " 2>" + Quote(root_ + "/stderr");
    // Saves the terminal's modes before and after the program, and its exit code in between. The
    // order matters: after is written last, so once it is there the code is too. The long sleep
    // keeps the script, and with it the pane, alive when the program has ended.
    const std::string script = "cd " + Quote(root_ + "/start") + "; stty -g > " + Quote(root_ + "/before") +
                               "; sh -c " + Quote(inner) + "; echo $? > " + Quote(root_ + "/code") + "; stty -g > " +
                               Quote(root_ + "/after") + "; sleep 600";
    ASSERT_TRUE(tmux_.Start(script));
  }

  // Waits until the program is heard saying text after position from; where that ends.
  size_t WaitToHear(const std::string& text, size_t from, int seconds = 30) {
    return e2e::WaitToHear(*tap_, root_, text, from, seconds);
  }

  // Waits for the file the script writes last, then reads the others. The modes from stty -g must
  // match to the letter, so a program that left the terminal raw or without echo fails here.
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
  // Row 1 holds the page's title after a space and row 25 the status; the text of the page starts
  // at row 2.
  ASSERT_TRUE(tmux_.WaitFor(" Artigo de teste", 1, 10));
  // at is where the last text heard ended. The next wait starts from there, so the sounds must
  // come in this order and an earlier saying of the same words does not count.
  size_t at = WaitToHear("Artigo de teste", 0);
  ASSERT_NE(at, std::string::npos);
  // The rows left out, 3, 5, 7 and 10, are the gaps between blocks; list items and table rows
  // follow each other without one. From row 2 to row 12 this makes the 11 lines that the status
  // gives further down.
  const std::vector<std::string> rows = {tmux_.Row(2), tmux_.Row(4), tmux_.Row(6), tmux_.Row(8), tmux_.Row(9),
                                         tmux_.Row(11), tmux_.Row(12)};
  // The literal is cut after \xAD because a hex escape takes in every hex digit that follows, and
  // the f of fero is one.
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "Gatos dom\xC3\xA9sticos",
                      "O gato \xC3\xA9 um mam\xC3\xAD" "fero & companheiro. Leia a segunda p\xC3\xA1gina.",
                      "Cuidados", "\xE2\x80\xA2 \xC3\x81gua fresca", "\xE2\x80\xA2 Ra\xC3\xA7\xC3\xA3o", "Nome | Idade",
                      "Mimi | 2"}));
  // The whole page is read on arrival.
  at = WaitToHear("Mimi, 2", at);
  ASSERT_NE(at, std::string::npos);
  ASSERT_TRUE(tmux_.WaitFor("100%", 25, 10));

  // Reading the page took the position to its end. Going to the top first, and waiting for the
  // status to say so, makes k find the page's one link from there.
  tmux_.Keys("C-Home");
  ASSERT_TRUE(tmux_.WaitFor("linha 1 de 11", 25, 10));
  tmux_.Keys("k");
  // Speech is compared in Windows-1252, \xE1 for a with acute, while the screen is read as UTF-8,
  // where the same letter is \xC3\xA1.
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

// A timetable read cell by cell with Ctrl+Alt and the arrows, as a terminal sends them: each
// move says the cell with the header of the column or row it came into.
TEST_F(NaveloEndToEnd, ATimetableIsReadCellByCellWithItsHeaders) {
  std::ofstream(root_ + "/paginas/horarios.html")
      << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Hor\xC3\xA1rios</title></head><body>"
         "<h1>Hor\xC3\xA1rios</h1><table><tr><th>Linha</th><th>Sa\xC3\xAD" "da</th><th>Pre\xC3\xA7o</th></tr>"
         "<tr><th>101</th><td>08:00</td><td>R$ 5,50</td></tr><tr><th>202</th><td>09:00</td><td>R$ 6,00</td></tr>"
         "</table><p>Fim.</p></body></html>";
  Start(Quote(NAVELO_PROGRAM) + " --whole-page " + Quote(root_ + "/paginas/horarios.html"));
  ASSERT_TRUE(tmux_.WaitFor(" Hor\xC3\xA1rios", 1, 10));
  size_t at = WaitToHear("Hor\xE1rios", 0);
  ASSERT_NE(at, std::string::npos);
  tmux_.Keys("C-Home");
  ASSERT_TRUE(tmux_.WaitFor("linha 1 de", 25, 10));
  // t goes to the table, which is announced with its size and its first cell; the moves below
  // start from that cell.
  tmux_.Keys("t");
  ASSERT_TRUE(tmux_.WaitFor(" tabela com 3 linhas e 3 colunas", 25, 10));
  for (const char* said : {"tabela com 3 linhas e 3 colunas. Linha"}) at = WaitToHear(said, at);
  ASSERT_NE(at, std::string::npos);
  // From the corner cell Linha, down gives the row header 101, two steps right give 08:00 and the
  // price, each with its column's header, and down in the price column gives the row's header 202
  // instead. One more step down meets the edge of the three rows, and Ctrl+Alt+Home goes back to
  // the corner.
  const struct {
    const char* keys;
    const char* said;  // Windows-1252, as the voices speak it
  } moves[] = {
      {"C-M-Down", "101"}, {"C-M-Right", "Sa\xed" "da: 08:00"}, {"C-M-Right", "Pre\xe7o: R$ 5,50"},
      {"C-M-Down", "202: R$ 6,00"}, {"C-M-Down", "borda da tabela"}, {"C-M-Home", "Linha"},
  };
  for (const auto& move : moves) {
    SCOPED_TRACE(move.keys);
    tmux_.Keys(move.keys);
    at = WaitToHear(move.said, at);
    ASSERT_NE(at, std::string::npos);
  }
  tmux_.Keys("Escape");
  ExpectEndedCleanly();
}

TEST_F(NaveloEndToEnd, TavirelsEnterStartsTheNaveloBesideItAndComesBackToTheMenu) {
  // The result's page on a web server (a result's address must be a web address to be opened).
  fs::create_directories(root_ + "/sitio");
  // The server looks for /paginas/artigo.html under the name paginas_artigo.html.first, the slash
  // turned into an underscore, and takes the content type from the file with .type added.
  for (const auto& [name, page] : {std::pair{"artigo", kArticle}, std::pair{"segunda", kSecond}}) {
    std::ofstream(root_ + "/sitio/paginas_" + name + ".html.first") << page;
    std::ofstream(root_ + "/sitio/paginas_" + name + ".html.first.type") << "text/html; charset=utf-8";
  }
  testserver::StandInServer site(root_ + "/sitio");
  const std::string url = site.Base() + "/paginas/artigo.html";
  // The answer is queued before tavirel starts, so that its search finds it ready; the settings
  // written in SetUp carry this server's port.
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
  // The exit code and terminal modes checked are those of tavirel, the program Start ran. navelo
  // ran under it, and that it gave the terminal back shows in tavirel's menu returning and taking
  // keys.
  ExpectEndedCleanly();
}

TEST_F(NaveloEndToEnd, PagesFromTheNetworkAndTheFailuresOfLinks) {
  const std::string site = root_ + "/site";
  fs::create_directories(site);
  const auto fixture = [&](const std::string& name, const std::string& body, const std::string& type) {
    std::ofstream(site + "/" + name + ".first", std::ios::binary) << body;
    std::ofstream(site + "/" + name + ".first.type") << type;
  };
  // The order of the links counts: the cases below follow them by number from the top, 1 for Latin
  // to 6 for Grande. The last asks for 9437184 bytes, which is 9 MiB, and is to be refused as too
  // large.
  fixture("artigo.html",
          "<html><head><meta charset=utf-8><title>Artigo na rede</title></head><body><h1>Gatos &amp; felinos</h1>"
          "<p>Um texto longo sobre gatos, que ocupa mais de uma linha da tela: o gato dom\xC3\xA9stico \xC3\xA9 um "
          "mam\xC3\xAD" "fero carn\xC3\xADvoro da fam\xC3\xADlia dos fel\xC3\xAD" "deos.</p><ul>"
          "<li><a href='/latin1.html'>Latin</a></li><li><a href='/redirect-to?url=/destino.html'>Muda</a></li>"
          "<li><a href='/gzip'>Comprimida</a></li><li><a href='/status/404'>Falta</a></li>"
          "<li><a href='manual.pdf'>Manual</a></li><li><a href='/huge?bytes=9437184'>Grande</a></li></ul></body></html>",
          "text/html");
  // The bytes are ISO-8859-1, one for each letter, and the page itself does not say so; the
  // content type does.
  fixture("latin1.html", "<title>P\xE1gina em Latin-1</title><p>A\xE7\xE3o e cora\xE7\xE3o.</p>",
          "text/html; charset=ISO-8859-1");
  fixture("destino.html", "<title>Destino</title><p>Chegou.</p>", "text/html; charset=utf-8");
  fixture("manual.pdf", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", "application/pdf");
  testserver::StandInServer server(site);

  Start(Quote(NAVELO_PROGRAM) + " " + Quote(server.Base() + "/artigo.html"));
  ASSERT_TRUE(tmux_.WaitFor(" Artigo na rede", 1, 15));
  EXPECT_EQ(tmux_.Row(2), "Gatos & felinos");
  // This row has 71 characters. The next word with its space would make 81, one more than the 80
  // columns, so it moves down whole.
  EXPECT_EQ(tmux_.Row(4), "Um texto longo sobre gatos, que ocupa mais de uma linha da tela: o gato");
  EXPECT_EQ(tmux_.Row(5), "dom\xC3\xA9stico \xC3\xA9 um mam\xC3\xAD" "fero carn\xC3\xADvoro da fam\xC3\xADlia dos fel\xC3\xAD" "deos.");
  size_t at = WaitToHear("Artigo na rede", 0);
  ASSERT_NE(at, std::string::npos);

  // The n-th link from the top, followed.
  const auto follow = [&](int n) {
    // Going to the top each time makes n count from the first link, wherever the case before left
    // the page.
    tmux_.Keys("C-Home");
    for (int i = 0; i < n; ++i) tmux_.Keys("k");
    tmux_.Keys("Enter");
  };
  const struct {
    int link;
    std::string title;  // the page reached, or "" when it failed
    std::string shown;  // its second row, or the status rows of the failure
  } cases[] = {
      {1, " P\xC3\xA1gina em Latin-1", "A\xC3\xA7\xC3\xA3o e cora\xC3\xA7\xC3\xA3o."},
      {2, " Destino", "Chegou."},
      {3, " gzip", "comprimido: a\xC3\xA7\xC3\xA3o"},
      {4, "", "Erro 404: p\xC3\xA1gina n\xC3\xA3o encontrada."},
      // (the whole sentence is longer than the status row)
      {5, "", "Este arquivo PDF est\xC3\xA1 danificado ou incompleto e n\xC3\xA3o p\xC3\xB4" "de ser lido. Aperte "
              "Alt-Enter para abri-lo no leitor de PDF do computador."},
      {6, "", "A p\xC3\xA1gina \xC3\xA9 grande demais para ser lida."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    follow(c.link);
    if (!c.title.empty()) {
      ASSERT_TRUE(tmux_.WaitFor(c.title, 1, 15));
      EXPECT_EQ(tmux_.Row(2).substr(0, c.shown.size()), c.shown);
      // Only a page that opened has to be left again; after a failure the list of links is still
      // on the screen.
      tmux_.Keys("BSpace");
      ASSERT_TRUE(tmux_.WaitFor(" Artigo na rede", 1, 15));
    } else {
      // A failure too long for the status row goes on over the row above it.
      const int row = c.shown.size() > 80 ? 24 : 25;
      // Looks for the first 40 bytes, which fit on one row even for the long sentence. In these
      // texts the cut does not fall inside a two-byte letter.
      ASSERT_TRUE(tmux_.WaitFor(c.shown.substr(0, 40), row, 15));
      EXPECT_EQ(tmux_.Row(1), " Artigo na rede") << "the page stays";
    }
  }
  at = WaitToHear("A p\xE1gina \xE9 grande demais para ser lida.", at);
  EXPECT_NE(at, std::string::npos);
  tmux_.Keys("Escape");
  ExpectEndedCleanly();
}

// A server that never answers, for a page and for the browser engine: the wait is given up
// with Esc, the sentence shown and said, the page left stays, and the keys are answered.
TEST_F(NaveloEndToEnd, NaveloAnswersKeysWhileAServerNeverAnswers) {
  const std::string site = root_ + "/site";
  fs::create_directories(site);
  const auto fixture = [&](const std::string& name, const std::string& body) {
    std::ofstream(site + "/" + name + ".first", std::ios::binary) << body;
    std::ofstream(site + "/" + name + ".first.type") << "text/html; charset=utf-8";
  };
  fixture("inicio.html",
          "<title>In\xC3\xAD" "cio</title><h1>Servi\xC3\xA7os</h1><p><a href='/mudo.html'>Mudo</a> e "
          "<a href='/app.html'>Aplicativo</a>.</p>");
  fixture("mudo.html", "<title>Nunca</title>");
  // The delay must outlast the waits below; if the page arrived by itself, Esc would have nothing
  // to cancel.
  std::ofstream(site + "/mudo.html.first.delay") << "60";
  // Drawn by a script that never comes: the engine waits for the page's load.
  fixture("app.html", "<title>Aplicativo</title><div id=app></div><script src='/slow?seconds=60'></script>");
  testserver::StandInServer server(site);

  Start(Quote(NAVELO_PROGRAM) + " " + Quote(server.Base() + "/inicio.html"));
  ASSERT_TRUE(tmux_.WaitFor(" In\xC3\xAD" "cio", 1, 15));
  size_t at = WaitToHear("Mudo e Aplicativo.", 0);
  ASSERT_NE(at, std::string::npos);

  for (const int link : {1, 2}) {
    SCOPED_TRACE(link);
    tmux_.Keys("C-Home");
    for (int i = 0; i < link; ++i) tmux_.Keys("k");
    tmux_.Keys("Enter");
    e2e::Sleep(1500);  // the request (or the engine) is waiting now
    tmux_.Keys("Escape");
    // The two links part here. Nothing of the first page has come when Esc is pressed, so the old
    // one stays. The second page has come and its script is what is missing, so it is shown
    // without it, and the title changes.
    if (link == 1) {
      ASSERT_TRUE(tmux_.WaitFor("Carregamento cancelado.", 25, 10));
      at = WaitToHear("Carregamento cancelado.", at);
      ASSERT_NE(at, std::string::npos);
      EXPECT_EQ(tmux_.Row(1), " In\xC3\xAD" "cio") << "the page stays";
    } else {
      // The engine given up while it waited for the script: the page as it came.
      ASSERT_TRUE(tmux_.WaitFor(" Aplicativo", 1, 10));
      // The log must show a request for the script: without it the page could have been shown from
      // a plain fetch, and giving up the engine would not have been tested.
      bool scriptAsked = false;
      for (const auto& request : server.Requests()) scriptAsked |= request.path == "/slow";
      EXPECT_TRUE(scriptAsked) << "the engine read the page";
      at = WaitToHear("Aplicativo", at);
      ASSERT_NE(at, std::string::npos);
    }
    // Keys are answered at once: F1's help, then back to the page.
    tmux_.Keys("F1");
    ASSERT_TRUE(tmux_.WaitFor("Teclas do Navelo.", 2, 10));
    at = WaitToHear("Teclas do Navelo.", at);
    ASSERT_NE(at, std::string::npos);
    tmux_.Keys("Down");
    // Down leaves the help for the page under it: after link 1 the start page, known by its
    // heading on row 2, after link 2 the application, known by its title on row 1.
    ASSERT_TRUE(tmux_.WaitFor(link == 1 ? "Servi\xC3\xA7os" : "Aplicativo", link == 1 ? 2 : 1, 10));
    // Only the second link put a new page on the screen, so only then is there one to go back
    // from.
    if (link == 2) tmux_.Keys("BSpace");
    ASSERT_TRUE(tmux_.WaitFor(" In\xC3\xAD" "cio", 1, 10));
  }
  tmux_.Keys("Escape");
  ExpectEndedCleanly();
}

TEST_F(NaveloEndToEnd, AFirstPageThatCannotBeFetchedIsToldAndEscOrAltF4Ends) {
  const testserver::TestCertificates& certificates = testserver::MakeTestCertificates();
  testserver::StandInServer secure(root_, &certificates.untrusted);
  // Three ways a first page can fail: a port where nothing listens, a server whose certificate is
  // not trusted, and a path with no file. The last case ends with Alt+F4, the others with Esc.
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
    // The file left by the run before would make ExpectEndedCleanly go on at once and check that
    // run instead of this one.
    fs::remove(root_ + "/after");
    Start(Quote(NAVELO_PROGRAM) + " " + Quote(c.address));
    ASSERT_TRUE(tmux_.WaitFor(c.shown, 2, 20));
    EXPECT_EQ(tmux_.Row(1), " Navelo");
    tmux_.Keys(c.key);
    ExpectEndedCleanly();
  }
}

// A site of forms for the stand-in server: each page a fixture with its type, status and headers.
class NaveloFormsEndToEnd : public NaveloEndToEnd {
 protected:
  void SetUp() override {
    // The base comes first: it sets root_, which site_ is built on.
    NaveloEndToEnd::SetUp();
    site_ = root_ + "/site";
    fs::create_directories(site_);
  }
  // The headers and status files are written only when they differ from the default, which is 200
  // with no added headers. An empty body with a Location header and a 303 makes a redirect, as the
  // sign-up test uses it.
  void Fixture(const std::string& name, const std::string& body, const std::string& headers = "", int status = 200) {
    std::ofstream(site_ + "/" + name + ".first", std::ios::binary) << body;
    std::ofstream(site_ + "/" + name + ".first.type") << "text/html; charset=utf-8";
    if (!headers.empty()) std::ofstream(site_ + "/" + name + ".first.headers") << headers;
    if (status != 200) std::ofstream(site_ + "/" + name + ".first.status") << status;
  }
  // The requests the server got for a path, in order.
  static std::vector<testserver::LoggedRequest> For(const testserver::StandInServer& server, const std::string& path) {
    std::vector<testserver::LoggedRequest> found;
    // The path is compared without its query, which is logged apart, so /resultado finds the
    // request sent with ?fonte=topo.
    for (const auto& request : server.Requests()) {
      if (request.path == path) found.push_back(request);
    }
    return found;
  }
  std::string site_;
};

TEST_F(NaveloFormsEndToEnd, ASearchFormIsSentWithItsHiddenFieldAndBackspaceKeepsWhatWasTyped) {
  Fixture("loja.html",
          "<html><head><title>Loja</title></head><body><h1>Loja de ch\xC3\xA1s</h1>"
          "<form action='/resultado' method='get'><input type='hidden' name='fonte' value='topo'>"
          "<input type='search' name='q' placeholder='Buscar no site'><button>Buscar</button></form>"
          "<p><a href='file:///etc/hostname'>Arquivo do computador</a></p>"
          "<form action='file:///etc/hostname'><button>Abrir arquivo</button></form></body></html>");
  Fixture("resultado", "<html><head><title>Resultados</title></head><body><p>Nada encontrado.</p></body></html>");
  testserver::StandInServer server(site_);
  Start(Quote(NAVELO_PROGRAM) + " " + Quote(server.Base() + "/loja.html"));
  ASSERT_TRUE(tmux_.WaitFor(" Loja", 1, 15));
  EXPECT_EQ(tmux_.Row(4), "[Buscar no site: ] [Buscar]");
  size_t at = WaitToHear("Loja", 0);

  // A web page's file: link and form action lead nowhere, and the page stays.
  tmux_.Keys("C-Home k Enter");
  ASSERT_TRUE(tmux_.WaitFor("n\xC3\xA3o pode abrir arquivos do computador.", 25, 10));
  // b goes on from the link to the next button, which is the one of the form with the file action,
  // not Buscar above it.
  tmux_.Keys("b Enter");
  ASSERT_TRUE(tmux_.WaitFor("leva a um arquivo do computador: n\xC3\xA3o foi enviado.", 25, 10));
  EXPECT_EQ(tmux_.Row(1), " Loja");

  tmux_.Keys("C-Home e");
  at = WaitToHear("Buscar no site, campo de edi\xE7\xE3o, vazio", at);
  ASSERT_NE(at, std::string::npos);
  tmux_.Keys("Enter");
  ASSERT_TRUE(tmux_.WaitFor("Buscar no site:", 25, 10));
  // With -l tmux types the text as it is; without it words could be taken for key names.
  tmux_.Keys("-l " + Quote("ch\xC3\xA1 verde"));
  ASSERT_TRUE(tmux_.WaitFor("Buscar no site: ch\xC3\xA1 verde", 25, 10));
  tmux_.Keys("Enter");
  ASSERT_TRUE(tmux_.WaitFor(" Resultados", 1, 15));
  const auto sent = For(server, "/resultado");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "GET");
  // FormFields gives the values decoded; the check after it fixes the very bytes sent, with the
  // accented letter as UTF-8 and the space as a plus.
  EXPECT_EQ(testserver::FormFields(sent[0].query),
            (std::vector<std::pair<std::string, std::string>>{{"fonte", "topo"}, {"q", "ch\xC3\xA1 verde"}}));
  EXPECT_EQ(sent[0].query, "fonte=topo&q=ch%C3%A1+verde");

  tmux_.Keys("BSpace");
  ASSERT_TRUE(tmux_.WaitFor(" Loja", 1, 15));
  EXPECT_EQ(tmux_.Row(4), "[Buscar no site: ch\xC3\xA1 verde] [Buscar]");
  tmux_.Keys("Escape");
  ExpectEndedCleanly();
}

TEST_F(NaveloFormsEndToEnd, APostFormSendsWhatWasFilledInAndTheSessionCookieComesBack) {
  Fixture("cadastro.html",
          "<html><head><title>Cadastro</title></head><body><h1>Cadastro</h1>"
          "<form action='/enviar' method='post'>"
          "<p><label for='nome'>Nome</label> <input id='nome' name='nome'></p>"
          "<p><label><input type='checkbox' name='novidades' value='sim'> Quero receber novidades</label></p>"
          "<p><label><input type='checkbox' name='ofertas' value='sim'> Ofertas</label></p>"
          "<p><select name='estado' aria-label='Estado'><option value='RJ'>Rio de Janeiro</option>"
          "<option value='SP'>S\xC3\xA3o Paulo</option></select></p>"
          "<p><textarea name='msg' aria-label='Mensagem'></textarea></p>"
          "<p><button>Enviar cadastro</button></p></form></body></html>");
  // The answer to the POST: 303 to a thank-you page, and a session cookie.
  Fixture("enviar", "", "Location: /obrigado.html\nSet-Cookie: sessao=abc123; Path=/", 303);
  Fixture("obrigado.html",
          "<html><head><title>Obrigado</title></head><body><p>Cadastro recebido. <a href='/conta.html'>Sua conta</a></p></body></html>");
  Fixture("conta.html", "<html><head><title>Conta</title></head><body><p>Bem-vinda.</p></body></html>");
  testserver::StandInServer server(site_);
  Start(Quote(NAVELO_PROGRAM) + " " + Quote(server.Base() + "/cadastro.html"));
  ASSERT_TRUE(tmux_.WaitFor(" Cadastro", 1, 15));

  tmux_.Keys("e Enter");
  ASSERT_TRUE(tmux_.WaitFor("Nome:", 25, 10));
  tmux_.Keys("-l " + Quote("Ana Souza"));
  tmux_.Keys("Escape");  // leaves the field keeping what was typed
  ASSERT_TRUE(tmux_.WaitFor("Nome [Ana Souza]", 0, 10));
  tmux_.Keys("x Space");
  ASSERT_TRUE(tmux_.WaitFor("[x] Quero receber novidades", 0, 10));
  tmux_.Keys("c Enter");
  ASSERT_TRUE(tmux_.WaitFor("S\xC3\xA3o Paulo", 3, 10));
  // No option is marked as selected in the page, so the list opens on Rio de Janeiro and one step
  // down reaches the second option.
  tmux_.Keys("Down Enter");
  ASSERT_TRUE(tmux_.WaitFor("[Estado: S\xC3\xA3o Paulo v]", 0, 10));
  // The same key now finds the text area, for the search goes on from the select and the name
  // field lies above it.
  tmux_.Keys("e Enter");
  ASSERT_TRUE(tmux_.WaitFor("Mensagem:", 25, 10));
  tmux_.Keys("-l " + Quote("Ol\xC3\xA1, mundo"));
  tmux_.Keys("Escape");
  ASSERT_TRUE(tmux_.WaitFor("[Mensagem: Ol\xC3\xA1, mundo]", 0, 10));
  tmux_.Keys("b Enter");
  ASSERT_TRUE(tmux_.WaitFor(" Obrigado", 1, 15));

  const auto posted = For(server, "/enviar");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].method, "POST");
  EXPECT_EQ(posted[0].Header("Content-Type"), "application/x-www-form-urlencoded");
  // ofertas is missing because it was left unticked, and the button because it has no name.
  EXPECT_EQ(testserver::FormFields(posted[0].body),
            (std::vector<std::pair<std::string, std::string>>{
                {"nome", "Ana Souza"}, {"novidades", "sim"}, {"estado", "SP"}, {"msg", "Ol\xC3\xA1, mundo"}}));
  const auto thanked = For(server, "/obrigado.html");
  ASSERT_EQ(thanked.size(), 1u);
  EXPECT_EQ(thanked[0].method, "GET") << "a 303 after a POST is followed with a GET";
  // The cookie came with the 303 itself, so it must be stored before the redirect is followed.
  EXPECT_EQ(thanked[0].Header("Cookie"), "sessao=abc123");

  tmux_.Keys("C-Home k Enter");
  ASSERT_TRUE(tmux_.WaitFor(" Conta", 1, 15));
  const auto account = For(server, "/conta.html");
  ASSERT_EQ(account.size(), 1u);
  EXPECT_EQ(account[0].Header("Cookie"), "sessao=abc123") << "the session's cookie reaches the next request";

  // Back twice: the form as it was filled in.
  tmux_.Keys("BSpace");
  ASSERT_TRUE(tmux_.WaitFor(" Obrigado", 1, 15));
  tmux_.Keys("BSpace");
  ASSERT_TRUE(tmux_.WaitFor(" Cadastro", 1, 15));
  EXPECT_NE(tmux_.Screen().find("Nome [Ana Souza]"), std::string::npos);
  EXPECT_NE(tmux_.Screen().find("[x] Quero receber novidades"), std::string::npos);
  EXPECT_NE(tmux_.Screen().find("[ ] Ofertas"), std::string::npos);
  EXPECT_NE(tmux_.Screen().find("[Estado: S\xC3\xA3o Paulo v]"), std::string::npos);
  tmux_.Keys("Escape");
  ExpectEndedCleanly();
}

// navelo's command line, without a terminal, a display or sound: what it prints, its exit codes.
class NaveloCommandLine : public NaveloEndToEnd {
 protected:
  struct Run {
    int code = -1;
    std::string out, err;
  };
  // navelo with the arguments, detached from any terminal, no display, sound to a disk file.
  Run Navelo(const std::string& arguments) {
    const std::string out = root_ + "/out", err = root_ + "/err";
    // setsid takes away the controlling terminal and env -u the displays, so navelo finds neither.
    // Its output and errors go to files, which leaves the exit code from echo as what the command
    // prints for Shell to return.
    const std::string code = e2e::Shell(
        "cd " + Quote(root_ + "/start") + " && setsid env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME=" +
        Quote(root_ + "/config") + " SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + Quote(audioFile_) + " " +
        Quote(NAVELO_PROGRAM) + " " + arguments + " < /dev/null > " + Quote(out) + " 2> " + Quote(err) + "; echo $?");
    return Run{std::atoi(code.c_str()), ReadFile(out), ReadFile(err)};
  }
};

TEST_F(NaveloCommandLine, HelpVersionAndUnknownOptionsAnswerAtOnce) {
  const Run help = Navelo("--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_TRUE(help.out.starts_with("Uso: navelo")) << help.out;
  for (const char* option : {"--dump", "--whole-page", "--help", "--version"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(help.err, "");
  const Run version = Navelo("--version");
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, "navelo " NAVELO_VERSION "\n");
  const Run unknown = Navelo("--nada " + Quote(root_ + "/paginas/artigo.html"));
  // A mistake in the command line gives 2; a page or a terminal that is not there gives 1, as the
  // runs below and the dump test show.
  EXPECT_EQ(unknown.code, 2);
  EXPECT_EQ(unknown.out, "");
  EXPECT_TRUE(unknown.err.starts_with("navelo: op\xC3\xA7\xC3\xA3o desconhecida: --nada\n")) << unknown.err;
  // Without a terminal or a display the reader says so under its own name.
  const Run reader = Navelo(Quote(root_ + "/paginas/artigo.html"));
  EXPECT_EQ(reader.code, 1);
  EXPECT_EQ(reader.err, "Navelo precisa de um terminal ou de uma tela para funcionar.\n");
  EXPECT_FALSE(fs::exists(audioFile_)) << "nothing was played";
}

TEST_F(NaveloCommandLine, DumpPrintsWhatIsReadFromWhereThePageOpens) {
  // A header with links, an article and a footer in one page: the plain dump is to print the title
  // and the article and leave out the other two, which is why Entrar and Rodap are searched for
  // below.
  std::string article = "<html><head><meta charset='utf-8'><title>Gatos em casa</title></head><body>"
                        "<header><a href='/'>In\xC3\xAD" "cio</a> <a href='/entrar'>Entrar</a></header><main><h1>Gatos em casa</h1>";
  for (const char* word : {"Primeiro", "Segundo", "Terceiro"}) {
    article += std::string("<p>") + word + " par\xC3\xA1grafo: o gato dom\xC3\xA9stico, que vive com as pessoas h\xC3\xA1 "
               "milhares de anos, gosta de dormir ao sol, de brincar com novelos e de ca\xC3\xA7" "ar o que se mexe. "
               "Dorme quase o dia inteiro, acorda ao anoitecer e, quando tem fome, pede comida com insist\xC3\xAAncia.</p>";
  }
  article += "</main><footer><p>Rodap\xC3\xA9.</p></footer></body></html>";
  std::ofstream(root_ + "/paginas/gatos.html") << article;

  const Run dump = Navelo("--dump " + Quote(root_ + "/paginas/gatos.html"));
  EXPECT_EQ(dump.code, 0) << dump.err;
  const std::vector<std::string> lines = e2e::Lines(dump.out);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Gatos em casa");
  // The heading that says again what the title says is printed once.
  EXPECT_TRUE(lines[1].starts_with("Primeiro par\xC3\xA1grafo: o gato dom\xC3\xA9stico")) << lines[1];
  EXPECT_EQ(dump.out.find("Entrar"), std::string::npos);
  EXPECT_EQ(dump.out.find("Rodap"), std::string::npos);
  EXPECT_NE(dump.out.find("Terceiro"), std::string::npos);

  // A heading the title does not hold is the article's first line.
  std::ofstream(root_ + "/paginas/outro.html") << std::regex_replace(article, std::regex("<title>Gatos em casa"), "<title>Jornal");
  const std::vector<std::string> other = e2e::Lines(Navelo("--dump " + Quote(root_ + "/paginas/outro.html")).out);
  ASSERT_GE(other.size(), 2u);
  EXPECT_EQ(other[0], "Jornal");
  EXPECT_EQ(other[1], "Gatos em casa");

  const Run whole = Navelo("--dump --whole-page " + Quote(root_ + "/paginas/gatos.html"));
  EXPECT_EQ(whole.code, 0);
  // With the whole page asked for, the links of the header come right after the title, and the
  // footer is printed too.
  EXPECT_EQ(e2e::Lines(whole.out)[1], "In\xC3\xAD" "cio Entrar");
  EXPECT_NE(whole.out.find("Rodap\xC3\xA9."), std::string::npos);

  const Run missing = Navelo("--dump " + Quote(root_ + "/paginas/nada.html"));
  // With --dump a failure goes to the error output alone and standard output stays empty, so
  // whoever reads the dump gets no stray text.
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "navelo: Arquivo n\xC3\xA3o encontrado.\n");
  EXPECT_FALSE(fs::exists(audioFile_)) << "nothing was played";
}

TEST_F(NaveloCommandLine, DumpPrintsEveryLetterAsThePageWroteIt) {
  // Cyrillic, Chinese, Turkish and Polish letters, an emoji, in UTF-8 and in a page declared in
  // another character set: printed as written, none of them a "?".
  const std::string words = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE4\xBD\xA0\xE5\xA5\xBD "
                            "\xC4\xB0stanbul \xC5\x9F\xC4\x9F\xC4\xB1 Gda\xC5\x84sk \xF0\x9F\x98\x80 fim";
  // The same words stand in the title and in the paragraph, so both are checked for lost letters;
  // each gives one line of the dump.
  std::ofstream(root_ + "/paginas/letras.html") << "<meta charset='utf-8'><title>" + words + "</title><p>" + words + "</p>";
  const Run dump = Navelo("--dump " + Quote(root_ + "/paginas/letras.html"));
  EXPECT_EQ(dump.code, 0) << dump.err;
  EXPECT_EQ(dump.out, words + "\n" + words + "\n");
  // Windows-1251 bytes of the same Cyrillic word.
  std::ofstream(root_ + "/paginas/cirilico.html") << "<meta charset='windows-1251'><title>\xCF\xF0\xE8\xE2\xE5\xF2</title>";
  const Run cyrillic = Navelo("--dump " + Quote(root_ + "/paginas/cirilico.html"));
  // Byte CF is U+041F in Windows-1251 and comes out as D0 9F in UTF-8. The page has a title and no
  // text, so one line is printed.
  EXPECT_EQ(cyrillic.out, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\n");
}

TEST_F(NaveloCommandLine, AnAddressWithoutSchemeIsASiteTriedWithHttpsThenHttp) {
  const std::string site = root_ + "/site";
  fs::create_directories(site);
  std::ofstream(site + "/pagina.html.first") << "<title>Sem esquema</title><p>Chegou pela rede.</p>";
  std::ofstream(site + "/pagina.html.first.type") << "text/html; charset=utf-8";
  testserver::StandInServer server(site);
  // This server is set up without a certificate and speaks plain HTTP, so the attempt with https
  // has to fail before the one with http brings the page.
  const Run dump = Navelo("--dump 127.0.0.1:" + std::to_string(server.Port()) + "/pagina.html");
  EXPECT_EQ(dump.code, 0) << dump.err;
  EXPECT_EQ(dump.out, "Sem esquema\nChegou pela rede.\n");
  // Nothing listens on this port and no such file exists, so both readings of the argument fail,
  // and the sentence names both.
  const Run nowhere = Navelo("--dump 127.0.0.1:" + std::to_string(testserver::UnusedPort()) + "/x");
  EXPECT_EQ(nowhere.code, 1);
  EXPECT_TRUE(nowhere.err.starts_with("navelo: N\xC3\xA3o encontrei o arquivo nem consegui me conectar ao site")) << nowhere.err;
}

}  // namespace
