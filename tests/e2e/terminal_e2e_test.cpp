// The program in a real terminal: tmux runs it, send-keys types, capture-pane reads the rows
// and their colours. The search points at a port on 127.0.0.1 where nothing listens.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/console_fixture.h"
#include "net/local_server.h"
#include "support/e2e_support.h"
#include "support/tmux_session.h"

namespace {

using e2e::Quote;
using e2e::ReadFile;

class TerminalEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = scratch_.path();
    std::filesystem::create_directories(dir_ + "/config/kalimo");
    std::filesystem::create_directories(dir_ + "/start");
    WriteSettings(true);
  }

  // The terminal is asked for in the settings, or chosen because there is no display.
  void WriteSettings(bool terminalSetting) {
    std::ofstream(dir_ + "/config/kalimo/KALIMO.INI")
        << "[TAVIREL]\nSERVICO=GOOGLE\nSERVIDOR=127.0.0.1\nPORTA=" << testserver::UnusedPort() << "\n"
        << (terminalSetting ? "[VIDEO]\nTERMINAL=Sim\n" : "");
    withoutDisplay_ = !terminalSetting;
  }

  // Starts the program in a fresh terminal of the given size. The shell around it records the
  // terminal settings before and after, the program's process id and its exit code.
  void Start(int cols, int rows) {
    const std::string inner = "echo $$ > " + Quote(dir_ + "/pid") + "; exec " + Quote(TAVIREL_PROGRAM);
    const std::string script = "cd " + Quote(dir_ + "/start") + "; stty -g > " + Quote(dir_ + "/before") +
                               (withoutDisplay_ ? "; unset DISPLAY WAYLAND_DISPLAY" : "") +
                               "; XDG_CONFIG_HOME=" + Quote(dir_ + "/config") +
                               " SDL_AUDIODRIVER=dummy sh -c " + Quote(inner) + "; echo $? > " +
                               Quote(dir_ + "/code") + "; stty -g > " + Quote(dir_ + "/after") + "; sleep 600";
    tmux_.Start(script, cols, rows);
  }

  std::vector<std::string> ScreenWithColours() { return e2e::Lines(tmux_.ScreenWithColours()); }

  bool WaitForExit(int seconds = 30) { return !e2e::WaitForWrittenLine(dir_ + "/after", seconds).empty(); }

  std::string ExitCode() { return e2e::TrimLineEnds(ReadFile(dir_ + "/code")); }
  void ExpectTerminalRestored() {
    EXPECT_FALSE(ReadFile(dir_ + "/before").empty());
    EXPECT_EQ(ReadFile(dir_ + "/after"), ReadFile(dir_ + "/before"));
  }

  testing_support::ScratchDir scratch_;
  e2e::TmuxSession tmux_{"tavirel-e2e"};
  std::string dir_;
  bool withoutDisplay_ = false;
};

const std::string kGreeting = "Acesso r\xC3\xA1pido ao Google - v.1.0";
const std::string kPrompt = "Google - o que voc\xC3\xAA deseja buscar?";

TEST_F(TerminalEndToEnd, ASearchThatFindsNothingThenNoMoreSearches) {
  WriteSettings(false);
  Start(100, 30);
  ASSERT_TRUE(tmux_.WaitFor(kPrompt, 4));
  EXPECT_EQ(tmux_.Row(1), kGreeting);
  EXPECT_EQ(tmux_.Row(2), "Limitado a 100 pesquisas por dia.");
  EXPECT_EQ(tmux_.Row(3), "");
  // Greeting and prompt on blue, white letters; the notice on black.
  const std::vector<std::string> coloured = ScreenWithColours();
  ASSERT_GE(coloured.size(), 4u);
  EXPECT_NE(coloured[0].find("\x1b[97m\x1b[44mAcesso"), std::string::npos) << coloured[0];
  EXPECT_NE(coloured[0].find("1.0\x1b[40m"), std::string::npos) << coloured[0];
  EXPECT_NE(coloured[3].find("44mGoogle"), std::string::npos) << coloured[3];

  tmux_.Keys("gatos Enter");
  ASSERT_TRUE(tmux_.WaitFor("Busco s\xC3\xB3 no Brasil?", 6));
  EXPECT_EQ(tmux_.Row(5), "gatos");
  tmux_.Keys("n");
  ASSERT_TRUE(tmux_.WaitFor("N\xC3\xADvel da pesquisa, de 1 a 4?", 7));
  EXPECT_EQ(tmux_.Row(6), "Busco s\xC3\xB3 no Brasil? n");
  tmux_.Keys("2 Enter");
  // Nothing found; then rows 2-25 are cleared for the closing question on red.
  ASSERT_TRUE(tmux_.WaitFor("Mais buscas (s/n)?", 2));
  EXPECT_EQ(tmux_.Row(1), kGreeting);
  for (int r = 3; r <= 25; ++r) EXPECT_EQ(tmux_.Row(r), "") << r;
  EXPECT_NE(ScreenWithColours()[1].find("41mMais buscas (s/n)?"), std::string::npos) << ScreenWithColours()[1];

  tmux_.Keys("n");
  ASSERT_TRUE(WaitForExit());
  EXPECT_EQ(ExitCode(), "0");
  ExpectTerminalRestored();
}

TEST_F(TerminalEndToEnd, EmptyQueryGoesStraightToTheClosingQuestionAndSStartsAgain) {
  Start(80, 25);
  ASSERT_TRUE(tmux_.WaitFor(kPrompt, 4));
  tmux_.Keys("Enter");
  ASSERT_TRUE(tmux_.WaitFor("Mais buscas (s/n)?", 2));
  tmux_.Keys("s");
  // The answer is echoed behind the question, and the next search asks on the row below.
  ASSERT_TRUE(tmux_.WaitFor(kPrompt, 3));
  EXPECT_EQ(tmux_.Row(2), "Mais buscas (s/n)? s");
  EXPECT_EQ(tmux_.Row(1), kGreeting);
  tmux_.Keys("Enter");
  ASSERT_TRUE(tmux_.WaitFor("Mais buscas (s/n)?", 2));
  tmux_.Keys("x");
  ASSERT_TRUE(WaitForExit());
  EXPECT_EQ(ExitCode(), "0");
}

TEST_F(TerminalEndToEnd, CtrlCIsACharacterAndATermSignalEndsWith255) {
  Start(100, 30);
  ASSERT_TRUE(tmux_.WaitFor(kPrompt, 4));
  tmux_.Keys("C-c");
  tmux_.Keys("C-\\\\");
  tmux_.Keys("ok");
  ASSERT_TRUE(tmux_.WaitFor("ok", 5));
  EXPECT_TRUE(ReadFile(dir_ + "/after").empty());  // still running
  const pid_t pid = static_cast<pid_t>(std::stol(ReadFile(dir_ + "/pid")));
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  ASSERT_TRUE(WaitForExit());
  EXPECT_EQ(ExitCode(), "255");
  ExpectTerminalRestored();
}

TEST_F(TerminalEndToEnd, ATooSmallTerminalIsToldSoUntilItGrows) {
  Start(60, 20);
  ASSERT_TRUE(tmux_.WaitFor("Terminal pequeno demais."));
  EXPECT_TRUE(tmux_.WaitFor("60 x 20"));
  tmux_.Tmux("resize-window -t main -x 90 -y 26");
  ASSERT_TRUE(tmux_.WaitFor(kPrompt, 4));
  EXPECT_EQ(tmux_.Row(1), kGreeting);
  tmux_.Keys("Enter");
  ASSERT_TRUE(tmux_.WaitFor("Mais buscas (s/n)?", 2));
  tmux_.Keys("n");
  ASSERT_TRUE(WaitForExit());
  EXPECT_EQ(ExitCode(), "0");
  ExpectTerminalRestored();
}

}  // namespace
