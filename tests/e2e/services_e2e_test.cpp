// The newer search services end to end: the program in a real terminal (tmux) with the
// installed defaults, asking a stand-in of each service on 127.0.0.1. The greeting names the
// service, the titles are shown and heard as the menu, a result is read, and the closing
// question comes. The sound goes to SDL's disk driver and is compared sample for sample with
// what this process's own speech makes of the same texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/console_fixture.h"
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

const std::string kBraveKey = "BSA-chave-secreta-7d41c9";

std::string FixtureText(const std::string& name) {
  std::ifstream file(std::string(KALIMO_SEARCH_FIXTURES) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string JsonResults(const std::vector<std::string>& titles, const char* contentName) {
  std::string items;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    if (!items.empty()) items += ",";
    items += "{\"title\":\"" + titles[i] + "\",\"" + contentName + "\":\"Resumo " + std::to_string(i + 1) +
             "\",\"url\":\"https://r" + std::to_string(i + 1) + ".example.br/\"}";
  }
  return "[" + items + "]";
}

class ServicesEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = scratch_.path();
    for (const char* dir : {"/config/kalimo", "/start", "/pages"}) fs::create_directories(root_ + dir);
    audioFile_ = root_ + "/audio.raw";
    server_ = std::make_unique<testserver::StandInServer>(root_ + "/pages");
  }
  void TearDown() override { tap_.reset(); }

  // The user's settings: the terminal, the given lines of the program's own section, and
  // speech never cut short. The service itself may come from the installed defaults.
  void Settings(const std::string& tavirel) {
    std::string ini = "[VIDEO]\nTERMINAL=S\n[TAVIREL]\n" + tavirel + "[SINTETIZADOR]\n";
    for (int speed = 1; speed <= 5; ++speed) ini += "CORTAFALA" + std::to_string(speed) + "=N\n";
    std::ofstream(root_ + "/config/kalimo/KALIMO.INI") << ini;
  }
  void Page(const std::string& name, const std::string& text) const {
    std::ofstream(root_ + "/pages/" + name, std::ios::binary) << text;
  }

  // Error output to a file, or left on the terminal, where the program keeps it in its log.
  void StartProgram(bool errorsToFile = true) {
    tap_ = std::make_unique<e2e::AudioTap>(audioFile_);
    const std::string inner = "exec env -u http_proxy -u https_proxy -u BRAVE_API_KEY XDG_CONFIG_HOME=" +
                              Quote(root_ + "/config") + " XDG_STATE_HOME=" + Quote(root_ + "/state") + " SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + Quote(audioFile_) + " " +
                              Quote(TAVIREL_PROGRAM) + (errorsToFile ? " 2>" + Quote(root_ + "/stderr") : "");
    const std::string script = "cd " + Quote(root_ + "/start") + "; sh -c " + Quote(inner) + "; echo $? > " +
                               Quote(root_ + "/code") + "; sleep 600";
    tmux_.Start(script);
  }

  // Waits until the program is heard saying text after position from; where that ends.
  size_t WaitToHear(const std::string& text, size_t from, int seconds = 30) {
    return e2e::WaitToHear(*tap_, root_, text, from, seconds);
  }

  // The dialogue up to the result menu: query, the Brazil question, the level.
  void Search(const std::string& service, const std::string& query, const char* brazil, const char* level) {
    ASSERT_TRUE(tmux_.WaitFor(service + " - o que voc\xC3\xAA deseja buscar?", 0, 8));
    EXPECT_EQ(tmux_.Row(1), "Acesso r\xC3\xA1pido ao " + service + " - v.1.0");
    EXPECT_EQ(tmux_.Screen().find("Limitado"), std::string::npos);  // the original service's limit
    tmux_.Keys(query + " Enter");
    ASSERT_TRUE(tmux_.WaitFor("Brasil?"));
    tmux_.Keys(brazil);
    ASSERT_TRUE(tmux_.WaitFor("de 1 a 4?"));
    tmux_.Keys(std::string(level) + " Enter");
  }

  void EndWithNoMoreSearches() {
    tmux_.Keys("Escape");
    ASSERT_TRUE(tmux_.WaitFor("Mais buscas (s/n)?", 2));
    tmux_.Keys("n");
    EXPECT_FALSE(e2e::WaitForWrittenLine(root_ + "/code", 30).empty());
    EXPECT_EQ(ReadFile(root_ + "/code"), "0\n");
  }

  // Where the waiting sound was heard (byte positions in the tap's 16-bit stream).
  std::vector<size_t> TicksHeard(size_t from) {
    const std::string tick(reinterpret_cast<const char*>(speech::WaitingSound) + 44, sizeof speech::WaitingSound - 44);
    const std::string heard = tap_->Heard();
    std::vector<size_t> at;
    for (size_t found = heard.find(tick, from); found != std::string::npos; found = heard.find(tick, found + 1)) {
      at.push_back(found);
    }
    return at;
  }
  // The whole screen as one text: a sentence longer than a row is found whole.
  std::string ScreenText() {
    std::string text;
    for (int row = 1; row <= 25; ++row) {
      std::string line = tmux_.Row(row);
      line.resize(80, ' ');
      text += line;
    }
    return text;
  }

  testing_support::ScratchDir scratch_;
  std::unique_ptr<testserver::StandInServer> server_;
  e2e::TmuxSession tmux_{"tavirel-services"};
  std::string root_, audioFile_;
  std::unique_ptr<e2e::AudioTap> tap_;
};

TEST_F(ServicesEndToEnd, DuckDuckGoFromTheInstalledDefaults) {
  // Only the address: the services are the installed defaults' choice (DuckDuckGo first).
  Settings("ENDERECO_DUCKDUCKGO=" + server_->Base() + "/html/\n");
  Page("html.first", FixtureText("duckduckgo_first.html"));
  Page("html.s10", FixtureText("duckduckgo_later.html"));
  StartProgram();
  Search("DuckDuckGo", "feijoada", "s", "2");

  ASSERT_TRUE(tmux_.WaitFor("Sabores do Brasil", 7, 20));
  EXPECT_EQ(tmux_.Row(1), "Acesso r\xC3\xA1pido ao DuckDuckGo - v.1.0");
  EXPECT_EQ(tmux_.Row(2), "site:br feijoada");
  EXPECT_EQ(tmux_.Row(3), "Selecione o site desejado e tecle Enter");
  EXPECT_EQ(tmux_.Row(4), "Feijoada completa & f\xC3\xA1" "cil");
  EXPECT_EQ(tmux_.Row(5), "Feijoada \xE2\x80\x93 Wikip\xC3\xA9" "dia");
  EXPECT_EQ(tmux_.Row(6), "Cozinha");
  const std::vector<testserver::LoggedRequest> requests = server_->Requests();
  ASSERT_EQ(requests.size(), 3u);  // the first page, the later one, and its next form to no page
  EXPECT_EQ(requests[0].body, "q=site%3Abr%20feijoada&kl=br-pt");

  size_t at = WaitToHear("Feijoada completa & f\xE1" "cil", 0);
  ASSERT_NE(at, std::string::npos);
  tmux_.Keys("Down");
  tmux_.Keys("Down");
  tmux_.Keys("Down");
  at = WaitToHear("Sabores do Brasil", at);
  ASSERT_NE(at, std::string::npos);
  tmux_.Keys("Up");
  tmux_.Keys("Up");
  tmux_.Keys("Up");
  at = WaitToHear("Feijoada completa & f\xE1" "cil", at);
  tmux_.Keys("Enter");
  // The three choices come after the summary has been read and two of them said.
  ASSERT_TRUE(tmux_.WaitFor("       ESC para ignorar.", 0, 30));
  EXPECT_EQ(tmux_.Row(4), "Texto inicial da p\xC3\xA1gina:");
  EXPECT_EQ(tmux_.Row(5), "A feijoada \xC3\xA9 um prato t\xC3\xADpico \xE2\x80\x94 feij\xC3\xA3o preto <e> carnes.");
  EXPECT_EQ(tmux_.Row(6), "");
  // Heard as the whole summary is spoken: a voice that reads sentences (the Portuguese voice,
  // the default) says a part of it otherwise than inside the whole.
  EXPECT_NE(WaitToHear("A feijoada \xE9 um prato t\xEDpico \x97 feij\xE3o preto <e> carnes.", at), std::string::npos);
  EndWithNoMoreSearches();
}

TEST_F(ServicesEndToEnd, SearxngLevelOne) {
  Settings("SERVICO=searxng\nENDERECO=" + server_->Base() + "/search\n");
  std::vector<std::string> titles;
  for (int n = 1; n <= 10; ++n) titles.push_back(n == 1 ? "Praias do Nordeste" : "Praia " + std::to_string(n));
  Page("search.pageno1", "{\"results\":" + JsonResults(titles, "content") + "}");
  StartProgram();
  Search("SearXNG", "praias", "n", "1");
  ASSERT_TRUE(tmux_.WaitFor("Praia 8", 11, 20));
  EXPECT_EQ(tmux_.Row(4), "Praias do Nordeste");
  EXPECT_EQ(tmux_.Row(12), "");  // 8 of the page's 10
  ASSERT_EQ(server_->Requests().size(), 1u);
  EXPECT_EQ(server_->Requests()[0].query, "q=praias&format=json&pageno=1&language=pt-BR&safesearch=0");
  EXPECT_NE(WaitToHear("Praias do Nordeste", 0), std::string::npos);
  EndWithNoMoreSearches();
}

TEST_F(ServicesEndToEnd, BraveWithAKeyThatIsNeverShown) {
  Settings("SERVICO=BRAVE\nENDERECO=" + server_->Base() + "/res/v1/web/search\nCHAVE=" + kBraveKey + "\n");
  Page("res_v1_web_search.offset0",
       "{\"query\":{\"more_results_available\":false},\"web\":{\"results\":" +
           JsonResults({"Serra <strong>Ga\\u00facha</strong>", "Gramado"}, "description") + "}}");
  StartProgram(false);
  Search("Brave", "serra", "n", "4");
  ASSERT_TRUE(tmux_.WaitFor("Gramado", 5, 20));
  EXPECT_EQ(tmux_.Row(4), "Serra Ga\xC3\xBA" "cha");
  ASSERT_EQ(server_->Requests().size(), 1u);
  EXPECT_EQ(server_->Requests()[0].Header("X-Subscription-Token"), kBraveKey);
  EXPECT_NE(WaitToHear("Serra Ga\xFA" "cha", 0), std::string::npos);
  EXPECT_EQ(tmux_.Screen().find(kBraveKey), std::string::npos);
  EndWithNoMoreSearches();
  // Nothing the program wrote holds the key: not its error output, not its log of what
  // libraries print, not any other file it made.
  EXPECT_TRUE(fs::exists(root_ + "/state/kalimo/tavirel.log"));
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    if (!entry.is_regular_file() || entry.path() == fs::path(root_ + "/config/kalimo/KALIMO.INI")) continue;
    EXPECT_EQ(ReadFile(entry.path().string()).find(kBraveKey), std::string::npos) << entry.path();
  }
}

TEST_F(ServicesEndToEnd, BraveWithoutKeySaysSoAndAsksNothing) {
  Settings("SERVICO=BRAVE\nENDERECO=" + server_->Base() + "/res/v1/web/search\n");
  StartProgram();
  Search("Brave", "serra", "n", "1");
  ASSERT_TRUE(tmux_.WaitFor("Falta a chave do Brave", 0, 10));
  ASSERT_TRUE(tmux_.WaitFor("Mais buscas (s/n)?", 2, 20));
  tmux_.Keys("n");
  EXPECT_FALSE(e2e::WaitForWrittenLine(root_ + "/code", 30).empty());
  EXPECT_TRUE(server_->Requests().empty());
}

// Three services in a row that cannot be reached, each for its own reason: nobody listens,
// a certificate nobody vouches for, a server that never answers (heard waiting, then given up
// at the time limit). Each is said, naming the service, the next one is tried, and no
// "nothing found" follows.
TEST_F(ServicesEndToEnd, UnreachableServicesAreToldOneAfterAnother) {
  testserver::StandInServer rogue(root_ + "/pages", &testserver::MakeTestCertificates().untrusted);
  Page("w_api.php.sroffset0", "{}");
  Page("w_api.php.sroffset0.delay", "600");
  std::string ini = "[VIDEO]\nTERMINAL=S\n[KALIMO]\nTIMEOUT_REDE=1\n[TAVIREL]\nSERVICO=SEARXNG,BRAVE,WIKIPEDIA\n"
                    "ENDERECO_SEARXNG=http://127.0.0.1:" + std::to_string(testserver::UnusedPort()) + "/search\n"
                    "ENDERECO_BRAVE=" + rogue.Base() + "/res/v1/web/search\nCHAVE=" + kBraveKey + "\n"
                    "ENDERECO_WIKIPEDIA=" + server_->Base() + "/w/api.php\n[SINTETIZADOR]\n";
  for (int speed = 1; speed <= 5; ++speed) ini += "CORTAFALA" + std::to_string(speed) + "=N\n";
  std::ofstream(root_ + "/config/kalimo/KALIMO.INI") << ini;
  StartProgram();
  Search("SearXNG", "rio", "n", "1");
  ASSERT_TRUE(tmux_.WaitFor("Buscando na Wikip\xC3\xA9" "dia.", 0, 20));
  const size_t waitFrom = tap_->Size();
  ASSERT_TRUE(tmux_.WaitFor("N\xC3\xA3o consegui me conectar \xC3\xA0 Wikip\xC3\xA9" "dia", 0, 20));
  const std::string screen = ScreenText();
  const char* said[] = {
      "N\xC3\xA3o consegui me conectar ao SearXNG: o servidor n\xC3\xA3o respondeu.", "Buscando no Brave.",
      "N\xC3\xA3o consegui me conectar ao Brave: o certificado do servidor n\xC3\xA3o \xC3\xA9 v\xC3\xA1lido.",
      "Buscando na Wikip\xC3\xA9" "dia.", "N\xC3\xA3o consegui me conectar \xC3\xA0 Wikip\xC3\xA9" "dia: o servidor n\xC3\xA3o respondeu."};
  size_t at = 0;
  for (const char* sentence : said) {
    at = screen.find(sentence, at);
    EXPECT_NE(at, std::string::npos) << sentence << "\n" << tmux_.Screen();
    if (at == std::string::npos) break;
  }
  EXPECT_EQ(screen.find("N\xC3\xA3o consegui achar"), std::string::npos);
  EXPECT_TRUE(rogue.Requests().empty());  // the query never went to the rogue server
  // Heard, with the service named as it is pronounced; and the five-second wait ticked.
  EXPECT_NE(WaitToHear("N\xE3o consegui me conectar ao Br\xEAive: o certificado do servidor n\xE3o \xE9 v\xE1lido.", 0),
            std::string::npos);
  EXPECT_GE(TicksHeard(waitFrom).size(), 2u);
  ASSERT_TRUE(tmux_.WaitFor("Mais buscas (s/n)?", 2, 20));
  tmux_.Keys("n");
  EXPECT_FALSE(e2e::WaitForWrittenLine(root_ + "/code", 30).empty());
  EXPECT_EQ(ReadFile(root_ + "/code"), "0\n");
  const std::string log = ReadFile(root_ + "/state/kalimo/tavirel.log");
  EXPECT_NE(log.find("SearXNG: connection failed: "), std::string::npos) << log;
  EXPECT_NE(log.find("Brave: connection failed: "), std::string::npos) << log;
  EXPECT_EQ(log.find(kBraveKey), std::string::npos);
}

// DuckDuckGo refuses, SearXNG's engines all fail: both are said and Wikipedia answers. In the
// next search DuckDuckGo answers after 8 s: the wait is heard at least every 2 s, and of its
// results only web addresses are listed; its end-of-results block ends the paging.
TEST_F(ServicesEndToEnd, RefusalsMoveOnAndASlowAnswerIsHeardWaiting) {
  Settings("SERVICO=DUCKDUCKGO,SEARXNG,WIKIPEDIA\nENDERECO_DUCKDUCKGO=" + server_->Base() +
           "/html/\nENDERECO_SEARXNG=" + server_->Base() + "/search\nENDERECO_WIKIPEDIA=" + server_->Base() +
           "/w/api.php\n");
  Page("html.first", "");
  Page("html.first.status", "403");
  Page("search.pageno1", "{\"results\":[],\"unresponsive_engines\":[[\"duckduckgo\",\"CAPTCHA\"],[\"google\",\"timeout\"]]}");
  Page("w_api.php.sroffset0",
       "{\"batchcomplete\":\"\",\"query\":{\"search\":[{\"ns\":0,\"title\":\"Rio de Janeiro\",\"pageid\":1,\"snippet\":"
       "\"A cidade do <span class=\\\"searchmatch\\\">Rio</span>\"},{\"ns\":0,\"title\":\"Rio Amazonas\",\"pageid\":2,"
       "\"snippet\":\"O maior rio\"}]}}");
  StartProgram();
  Search("DuckDuckGo", "rio", "s", "1");
  ASSERT_TRUE(tmux_.WaitFor("Rio Amazonas", 0, 30));
  const std::string said = ScreenText();
  EXPECT_EQ(tmux_.Row(4), "Rio de Janeiro") << tmux_.Screen();
  // The menu clears the screen: what was said before it is heard, not seen any more. The
  // refusal is a recorded message; the rest is made up as it goes, and spoken.
  const std::string refusal = e2e::DataRecording("tavirel/QBRECUDG");
  size_t at = tap_->WaitFor(refusal.substr(refusal.size() / 4, 1500), 0, 10);
  ASSERT_NE(at, std::string::npos) << "the refusal was not heard";
  for (const char* sentence : {"Buscando no S\xE2rquis.",
                               "O S\xE2rquis n\xE3o conseguiu buscar: duckduckgo, CAPTCHA; google, tempo esgotado.",
                               "Buscando na Uiquip\xE9" "dia."}) {
    at = WaitToHear(sentence, at);
    ASSERT_NE(at, std::string::npos) << said;
  }
  EXPECT_EQ(server_->Requests().back().query,
            "action=query&list=search&srsearch=rio&srlimit=8&sroffset=0&format=json&utf8=1");
  tmux_.Keys("Escape");
  ASSERT_TRUE(tmux_.WaitFor("Mais buscas (s/n)?", 2));
  tmux_.Keys("s");

  // The second search: DuckDuckGo answers, slowly.
  std::string page = "<html><body>";
  const char* links[] = {"javascript:alert(1)", "https://um.example.br/", "file:///etc/passwd", "https://dois.example.br/"};
  for (int i = 0; i < 4; ++i) {
    page += std::string("<div class='result results_links web-result'><h2 class='result__title'><a class='result__a' "
                        "href='") + links[i] + "'>Resultado " + std::to_string(i + 1) + "</a></h2><a class='result__snippet'"
            " href='x'>Resumo</a></div>";
  }
  page += "<div class='result results_links web-result'><h2 class='result__title'><a class='result__a' "
          "href='https://www.google.com/search?q=rio'>EOF</a></h2></div><div class='nav-link'><form action='/html/' "
          "method='post'><input type='submit' value='Next'><input type='hidden' name='s' value='30'></form></div>";
  Page("html.first", page + "</body></html>");
  Page("html.first.status", "200");
  Page("html.first.delay", "8");
  server_->ClearLog();
  ASSERT_TRUE(tmux_.WaitFor("DuckDuckGo - o que voc\xC3\xAA deseja buscar?", 0, 10));
  tmux_.Keys("rio Enter");
  ASSERT_TRUE(tmux_.WaitFor("Brasil?"));
  tmux_.Keys("n");
  ASSERT_TRUE(tmux_.WaitFor("de 1 a 4?"));
  tmux_.Keys("2 Enter");
  const size_t waitFrom = tap_->Size();
  ASSERT_TRUE(tmux_.WaitFor("Resultado 4", 0, 30));
  EXPECT_EQ(tmux_.Row(4), "Resultado 2");
  EXPECT_EQ(tmux_.Row(5), "Resultado 4");
  EXPECT_EQ(tmux_.Row(6), "");
  EXPECT_EQ(server_->Requests().size(), 1u);  // nothing is asked after the service's own end
  const std::vector<size_t> ticks = TicksHeard(waitFrom);
  ASSERT_GE(ticks.size(), 4u);
  for (size_t i = 1; i < ticks.size(); ++i) {
    EXPECT_LE(ticks[i] - ticks[i - 1], 2u * 2 * speech::kWaitingSoundRate) << "tick " << i;  // 2 s of 16-bit samples
  }
  EndWithNoMoreSearches();
}

}  // namespace
