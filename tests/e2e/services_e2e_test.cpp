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

  testing_support::ScratchDir scratch_;
  std::unique_ptr<testserver::StandInServer> server_;
  e2e::TmuxSession tmux_{"tavirel-services"};
  std::string root_, audioFile_;
  std::unique_ptr<e2e::AudioTap> tap_;
};

TEST_F(ServicesEndToEnd, DuckDuckGoFromTheInstalledDefaults) {
  // Only the address: the service is the installed defaults' choice.
  Settings("ENDERECO=" + server_->Base() + "/html/\n");
  Page("html.first", FixtureText("duckduckgo_first.html"));
  Page("html.s10", FixtureText("duckduckgo_later.html"));
  StartProgram();
  Search("DuckDuckGo", "feijoada", "s", "2");

  ASSERT_TRUE(tmux_.WaitFor("Sabores do Brasil", 7, 20));
  EXPECT_EQ(tmux_.Row(1), "Acesso r\xC3\xA1pido ao DuckDuckGo - v.");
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
  EXPECT_EQ(tmux_.Row(5), "A feijoada \xC3\xA9 um prato t\xC3\xADpico \xE2\x80\x94 feij\xC3\xA3o preto <e>");
  EXPECT_EQ(tmux_.Row(6), "carnes.");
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

}  // namespace
