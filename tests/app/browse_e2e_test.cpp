// End to end in a real terminal (tmux): a search against a scripted server on 127.0.0.1, the
// titles heard in the menu, a result chosen, written and spoken, Enter starting a stand-in
// text browser in the same terminal (it shows a line, reads one, records its arguments and
// ends), the console back, then the closing question. The sound goes to SDL's disk driver and
// is compared sample for sample with what this process's own speech makes of the same texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "console/console_fixture.h"
#include "launcher/recorded.h"
#include "net/local_server.h"
#include "platform/audio.h"
#include "platform/audio_capture.h"
#include "platform/headless_backend.h"
#include "speech/config.h"
#include "settings/ini.h"
#include "speech/speak.h"
#include "support/audio_tap.h"
#include "support/spoken_here.h"
#include "support/e2e_support.h"
#include "support/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using e2e::Quote;
using e2e::ReadFile;

std::string JsonResult(const std::string& title, const std::string& content, const std::string& url) {
  return "{\"GsearchResultClass\":\"GwebSearch\",\"url\":\"" + url + "\",\"title\":\"" + title +
         "\",\"content\":\"" + content + "\"}";
}

std::string Page(const std::vector<std::string>& results) {
  std::string joined;
  for (const std::string& r : results) joined += (joined.empty() ? "" : ",") + r;
  return "HTTP/1.0 200 OK\r\nContent-Type: text/javascript\r\n\r\nresponse({\"responseData\": {\"results\":[" +
         joined + "]}, \"responseDetails\": null, \"responseStatus\": 200});";
}

const std::string kUrl2 = "http://exemplo.com.br/gatos e felinos?a=1&b=2;touch PWNED $(touch PWNED2) -x";
const std::string kBrowserPrompt = "navelo de teste: tecle Enter";

class BrowseEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = scratch_.path();
    for (const char* dir : {"/config/kalimo", "/start", "/bin", "/got"}) fs::create_directories(root_ + dir);
    launcher_testing::InstallRecorder(root_ + "/bin/navelo");
    // The stand-in by its full path: the real navelo stands beside tavirel in the build tree.
    std::ofstream(root_ + "/config/kalimo/KALIMO.INI")
        << e2e::TerminalSettings(server_.Port(), "NAVEGADOR=" + root_ + "/bin/navelo\n");
    audioFile_ = root_ + "/audio.raw";
  }
  void TearDown() override { tap_.reset(); }

  void StartProgram() {
    tap_ = std::make_unique<e2e::AudioTap>(audioFile_);
    const std::string path = root_ + "/bin:" + (std::getenv("PATH") ? std::getenv("PATH") : "");
    const std::string inner = "exec env XDG_CONFIG_HOME=" + Quote(root_ + "/config") + " PATH=" + Quote(path) +
                              " KALIMO_RECORD_DIR=" + Quote(root_ + "/got") + " KALIMO_RECORD_ASK=" +
                              Quote(kBrowserPrompt) + " SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + Quote(audioFile_) +
                              " " + Quote(TAVIREL_PROGRAM) + " 2>" + Quote(root_ + "/stderr");
    const std::string script = "cd " + Quote(root_ + "/start") + "; stty -g > " + Quote(root_ + "/before") +
                               "; sh -c " + Quote(inner) + "; echo $? > " + Quote(root_ + "/code") + "; stty -g > " +
                               Quote(root_ + "/after") + "; sleep 600";
    tmux_.Start(script);
  }

  // Waits until the program is heard saying text after position from; where that ends.
  size_t WaitToHear(const std::string& text, size_t from, int seconds = 30) {
    return e2e::WaitToHear(*tap_, root_, text, from, seconds);
  }

  testing_support::ScratchDir scratch_;
  testserver::LocalServer server_;
  e2e::TmuxSession tmux_{"tavirel-browse"};
  std::string root_, audioFile_;
  std::unique_ptr<e2e::AudioTap> tap_;
};

TEST_F(BrowseEndToEnd, SearchChooseReadOpenInTheTerminalBrowserAndEnd) {
  std::vector<std::string> first;
  for (int n = 1; n <= 8; ++n) {
    const std::string title = n == 1 ? "Gatos e felinos" : n == 2 ? "Cuidados com o gato" : "Gatos " + std::to_string(n);
    const std::string content =
        n == 2 ? "O gato dom\\u00e9stico \\u00e9 um mam\\u00edfero carn\\u00edvoro, muito popular como animal de "
                 "estima\\u00e7\\u00e3o em todo o Brasil e no mundo inteiro."
               : "Resumo";
    first.push_back(JsonResult(title, content, n == 2 ? kUrl2 : "http://r" + std::to_string(n) + ".com.br/"));
  }
  server_.QueueBytes(Page(first));
  server_.QueueBytes(Page({JsonResult("Felinos", "F", "http://f.br/"), JsonResult("Tigres", "T", "http://t.br/"),
                           JsonResult("Le\\u00f5es", "L", "http://l.br/")}));
  StartProgram();
  ASSERT_TRUE(tmux_.WaitFor("deseja buscar?", 4));
  tmux_.Keys("gatos Enter");
  ASSERT_TRUE(tmux_.WaitFor("Brasil?"));
  tmux_.Keys("s");
  ASSERT_TRUE(tmux_.WaitFor("de 1 a 4?"));
  tmux_.Keys("2 Enter");

  // The result screen and its menu of 11 titles; the first title heard at once.
  ASSERT_TRUE(tmux_.WaitFor("Le\xC3\xB5" "es", 14));
  EXPECT_EQ(tmux_.Row(1), "Acesso r\xC3\xA1pido ao Google - v.1.0");
  EXPECT_EQ(tmux_.Row(2), "site:br gatos");
  EXPECT_EQ(tmux_.Row(3), "Selecione o site desejado e tecle Enter");
  EXPECT_EQ(tmux_.Row(4), "Gatos e felinos");
  const std::vector<std::string> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[0].find("start=0&hl=pt-BR&q=site%3Abr%20gatos "), std::string::npos) << requests[0];
  EXPECT_NE(requests[1].find("start=8&"), std::string::npos) << requests[1];
  size_t at = WaitToHear("Gatos e felinos", 0);
  ASSERT_NE(at, std::string::npos);
  tmux_.Keys("Down");
  at = WaitToHear("Cuidados com o gato", at);
  ASSERT_NE(at, std::string::npos);

  // Chosen: its text written in rows and spoken whole.
  tmux_.Keys("Enter");
  ASSERT_TRUE(tmux_.WaitFor("       ESC para ignorar.", 10));
  EXPECT_EQ(tmux_.Row(4), "Texto inicial da p\xC3\xA1gina:");
  EXPECT_EQ(tmux_.Row(5),
            "O gato dom\xC3\xA9stico \xC3\xA9 um mam\xC3\xAD" "fero carn\xC3\xADvoro, muito popular como animal de "
            "estima\xC3\xA7\xC3\xA3o");  // 80 characters, a blank after them
  // The rest fits on a row: no last word alone on a row of its own.
  EXPECT_EQ(tmux_.Row(6), "em todo o Brasil e no mundo inteiro.");
  EXPECT_EQ(tmux_.Row(7), "");
  EXPECT_EQ(tmux_.Row(8), "Aperte ENTER para chamar o Navelo");
  EXPECT_EQ(tmux_.Row(9), "       Alt-ENTER para navegador,");  // the key a terminal can send
  // Heard as the whole text is spoken: a voice that reads sentences (the Portuguese voice, the
  // default) says a part of it otherwise than inside the whole.
  at = WaitToHear("O gato dom\xE9stico \xE9 um mam\xED" "fero carn\xEDvoro, muito popular como animal de estima\xE7\xE3o em "
                  "todo o Brasil e no mundo inteiro.",
                  at);
  ASSERT_NE(at, std::string::npos);

  // Enter: the text browser has the terminal (the console's screen is gone) and its keys.
  tmux_.Keys("Enter");
  ASSERT_TRUE(tmux_.WaitFor(kBrowserPrompt));
  for (const std::string& line : e2e::Lines(tmux_.Screen())) EXPECT_EQ(line.find("Navelo"), std::string::npos) << line;
  tmux_.Keys("lido Enter");
  // It ended: the console is back with its menu, first title current, and says it again.
  ASSERT_TRUE(tmux_.WaitFor("Le\xC3\xB5" "es", 14));
  EXPECT_EQ(tmux_.Row(1), "Acesso r\xC3\xA1pido ao Google - v.1.0");
  EXPECT_EQ(tmux_.Row(3), "Selecione o site desejado e tecle Enter");
  EXPECT_EQ(tmux_.Row(4), "Gatos e felinos");
  const launcher_testing::Recorded got = launcher_testing::TakeRecorded(root_ + "/got", "navelo", 5);
  ASSERT_TRUE(got.ran);
  EXPECT_EQ(got.arguments, std::vector<std::string>{kUrl2});
  EXPECT_EQ(fs::path(got.directory), fs::canonical(root_ + "/start"));
  EXPECT_EQ(ReadFile(root_ + "/got/navelo.answer"), "lido\n");
  EXPECT_NE(WaitToHear("Gatos e felinos", at), std::string::npos);

  // Esc in the menu ends browsing; no more searches.
  tmux_.Keys("Escape");
  ASSERT_TRUE(tmux_.WaitFor("Mais buscas (s/n)?", 2));
  tmux_.Keys("n");
  e2e::WaitForWrittenLine(root_ + "/after", 30);
  EXPECT_EQ(ReadFile(root_ + "/code"), "0\n");
  EXPECT_EQ(ReadFile(root_ + "/after"), ReadFile(root_ + "/before"));
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    EXPECT_EQ(entry.path().filename().string().find("PWNED"), std::string::npos) << entry.path();
  }
}

}  // namespace
