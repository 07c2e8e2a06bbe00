// The settings menu end to end: the program in a real terminal (tmux) with a settings file of
// the user's own. F9 at the query opens the menu, SearXNG is chosen with the address of a
// stand-in on 127.0.0.1, the query question comes again naming it, the search goes there, and
// the file afterwards holds the two keys with every other byte as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "console/console_fixture.h"
#include "net/stand_in_server.h"
#include "support/audio_tap.h"
#include "support/e2e_support.h"
#include "support/spoken_here.h"
#include "support/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using e2e::Quote;
using e2e::ReadFile;

class SettingsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = scratch_.path();
    for (const char* dir : {"/config/kalimo", "/start", "/pages"}) fs::create_directories(root_ + dir);
    audioFile_ = root_ + "/audio.raw";
    server_ = std::make_unique<testserver::StandInServer>(root_ + "/pages");
  }
  void TearDown() override { tap_.reset(); }

  void StartProgram() {
    tap_ = std::make_unique<e2e::AudioTap>(audioFile_);
    const std::string inner = "exec env -u http_proxy -u https_proxy XDG_CONFIG_HOME=" + Quote(root_ + "/config") +
                              " XDG_STATE_HOME=" + Quote(root_ + "/state") +
                              " SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + Quote(audioFile_) + " " +
                              Quote(TAVIREL_PROGRAM) + " 2>" + Quote(root_ + "/stderr");
    const std::string script = "cd " + Quote(root_ + "/start") + "; sh -c " + Quote(inner) + "; echo $? > " +
                               Quote(root_ + "/code") + "; sleep 600";
    tmux_.Start(script);
  }

  testing_support::ScratchDir scratch_;
  std::unique_ptr<testserver::StandInServer> server_;
  e2e::TmuxSession tmux_{"tavirel-settings"};
  std::string root_, audioFile_;
  std::unique_ptr<e2e::AudioTap> tap_;
};

TEST_F(SettingsEndToEnd, SearxngChosenAtTheQueryWithItsAddressThenSearchedThereAndSaved) {
  // Written by hand on Windows: CR LF, comments, a blank line, a key the program does not know.
  std::string before = "; Minhas configura\xE7\xF5" "es\r\n[VIDEO]\r\nTERMINAL=S\r\n\r\n[TAVIREL]\r\n";
  before += ";SERVICO=GOOGLE\r\nSERVICO=DuckDuckGo\r\nMINHA_NOTA=fica\r\n\r\n[SINTETIZADOR]\r\n";
  for (int speed = 1; speed <= 5; ++speed) before += "CORTAFALA" + std::to_string(speed) + "=N\r\n";
  std::ofstream(root_ + "/config/kalimo/KALIMO.INI", std::ios::binary) << before;
  std::ofstream(root_ + "/pages/search.pageno1", std::ios::binary)
      << "{\"results\":[{\"title\":\"Praias do Nordeste\",\"content\":\"Sol\",\"url\":\"https://r1.example.br/\"},"
         "{\"title\":\"Praia do Forte\",\"content\":\"Mar\",\"url\":\"https://r2.example.br/\"}]}";
  const std::string address = server_->Base() + "/search";
  StartProgram();

  ASSERT_TRUE(tmux_.WaitFor("DuckDuckGo - o que voc\xC3\xAA deseja buscar?", 3, 15));
  tmux_.Keys("praias F9");
  ASSERT_TRUE(tmux_.WaitFor("Configura\xC3\xA7\xC3\xB5" "es", 3));
  ASSERT_TRUE(tmux_.WaitFor("Voltar", 9));
  tmux_.Keys("Enter");
  ASSERT_TRUE(tmux_.WaitFor("Servi\xC3\xA7o de busca", 3));
  ASSERT_TRUE(tmux_.WaitFor("Google", 8));
  tmux_.Keys("Down Enter");
  ASSERT_TRUE(tmux_.WaitFor("Endere\xC3\xA7o do SearXNG?", 3));
  EXPECT_NE(e2e::WaitToHear(*tap_, root_, "Endere\xE7o do SearXNG? ", 0), std::string::npos);
  tmux_.Keys(Quote(address) + " Enter");
  ASSERT_TRUE(tmux_.WaitFor("Velocidade da fala", 6));
  tmux_.Keys("Escape");

  // The question again, naming the new service, with what was typed offered; the greeting too.
  ASSERT_TRUE(tmux_.WaitFor("SearXNG - o que voc\xC3\xAA deseja buscar?", 3));
  ASSERT_TRUE(tmux_.WaitFor("praias", 4));
  EXPECT_EQ(tmux_.Row(1), "Acesso r\xC3\xA1pido ao SearXNG - v.1.0");
  for (int row = 5; row <= 25; ++row) EXPECT_EQ(tmux_.Row(row), "") << row;
  tmux_.Keys("Enter");
  ASSERT_TRUE(tmux_.WaitFor("Brasil?"));
  tmux_.Keys("n");
  ASSERT_TRUE(tmux_.WaitFor("de 1 a 4?"));
  tmux_.Keys("1 Enter");
  ASSERT_TRUE(tmux_.WaitFor("Praia do Forte", 5, 20));
  EXPECT_EQ(tmux_.Row(4), "Praias do Nordeste");
  ASSERT_FALSE(server_->Requests().empty());  // the page, and the next one that is not there
  EXPECT_EQ(server_->Requests()[0].path, "/search");
  EXPECT_EQ(server_->Requests()[0].query, "q=praias&format=json&pageno=1&language=pt-BR&safesearch=0");

  tmux_.Keys("Escape");
  ASSERT_TRUE(tmux_.WaitFor("Mais buscas (s/n)?", 2));
  tmux_.Keys("n");
  EXPECT_FALSE(e2e::WaitForWrittenLine(root_ + "/code", 30).empty());
  EXPECT_EQ(ReadFile(root_ + "/code"), "0\n");

  std::string after = before;
  after.replace(after.find("SERVICO=DuckDuckGo\r\nMINHA_NOTA=fica\r\n"),
                std::string("SERVICO=DuckDuckGo\r\nMINHA_NOTA=fica\r\n").size(),
                "SERVICO=SEARXNG,DUCKDUCKGO\r\nMINHA_NOTA=fica\r\nENDERECO_SEARXNG=" + address + "\r\n");
  EXPECT_EQ(ReadFile(root_ + "/config/kalimo/KALIMO.INI"), after);
}

}  // namespace
