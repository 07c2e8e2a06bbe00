// The program in a real terminal: tmux runs it, send-keys types, capture-pane reads the rows
// and their colours. The search points at a port on 127.0.0.1 where nothing listens.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/local_server.h"

#ifndef TAVIREL_BINARY
#error "TAVIREL_BINARY must name the program under test"
#endif

namespace {

namespace fs = std::filesystem;

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

class TerminalEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tavirel-e2e-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::create_directories(dir_ + "/config/kalimo");
    fs::create_directories(dir_ + "/start");
    WriteSettings(true);
    socket_ = "tavirel-e2e-" + std::to_string(::getpid());
  }
  void TearDown() override {
    Tmux("kill-server");
    fs::remove_all(dir_);
  }

  // The terminal is asked for in the settings, or chosen because there is no display.
  void WriteSettings(bool terminalSetting) {
    std::ofstream(dir_ + "/config/kalimo/KALIMO.INI")
        << "[TAVIREL]\nSERVIDOR=127.0.0.1\nPORTA=" << testserver::UnusedPort() << "\n"
        << (terminalSetting ? "[VIDEO]\nTERMINAL=Sim\n" : "");
    withoutDisplay_ = !terminalSetting;
  }

  std::string Tmux(const std::string& args) { return Shell("tmux -L " + socket_ + " " + args + " 2>/dev/null"); }

  // Starts the program in a fresh terminal of the given size. The shell around it records the
  // terminal settings before and after, the program's process id and its exit code.
  void Start(int cols, int rows) {
    const std::string inner = "echo $$ > " + Quote(dir_ + "/pid") + "; exec " + Quote(TAVIREL_BINARY);
    const std::string script = "cd " + Quote(dir_ + "/start") + "; stty -g > " + Quote(dir_ + "/before") +
                               (withoutDisplay_ ? "; unset DISPLAY WAYLAND_DISPLAY" : "") +
                               "; XDG_CONFIG_HOME=" + Quote(dir_ + "/config") +
                               " SDL_AUDIODRIVER=dummy sh -c " + Quote(inner) + "; echo $? > " +
                               Quote(dir_ + "/code") + "; stty -g > " + Quote(dir_ + "/after") + "; sleep 600";
    Tmux("-f /dev/null new-session -d -s main -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " " +
         Quote("sh -c " + Quote(script)));
  }

  std::vector<std::string> Screen() { return Lines(Tmux("capture-pane -p -t main")); }
  std::vector<std::string> ScreenWithColours() { return Lines(Tmux("capture-pane -p -e -t main")); }
  std::string Row(int row) {
    const std::vector<std::string> lines = Screen();
    return row <= static_cast<int>(lines.size()) ? lines[static_cast<size_t>(row - 1)] : std::string();
  }

  // Waits until a row shows text (row 0: any row).
  bool WaitFor(const std::string& text, int row = 0, int seconds = 30) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      const std::vector<std::string> lines = Screen();
      for (size_t i = 0; i < lines.size(); ++i) {
        if ((row == 0 || static_cast<int>(i) + 1 == row) && lines[i].find(text) != std::string::npos) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "never shown: " << text << "\n" << Tmux("capture-pane -p -t main");
    return false;
  }

  bool WaitForExit(int seconds = 30) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      if (!ReadFile(dir_ + "/after").empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  void Keys(const std::string& keys) { Tmux("send-keys -t main " + keys); }

  std::string ExitCode() {
    std::string code = ReadFile(dir_ + "/code");
    while (!code.empty() && code.back() == '\n') code.pop_back();
    return code;
  }
  void ExpectTerminalRestored() {
    EXPECT_FALSE(ReadFile(dir_ + "/before").empty());
    EXPECT_EQ(ReadFile(dir_ + "/after"), ReadFile(dir_ + "/before"));
  }

  std::string dir_;
  std::string socket_;
  bool withoutDisplay_ = false;
};

const std::string kGreeting = "Acesso r\xC3\xA1pido ao Google - v.1.0";
const std::string kPrompt = "Google - o que voc\xC3\xAA deseja buscar?";

TEST_F(TerminalEndToEnd, ASearchThatFindsNothingThenNoMoreSearches) {
  WriteSettings(false);
  Start(100, 30);
  ASSERT_TRUE(WaitFor(kPrompt, 4));
  EXPECT_EQ(Row(1), kGreeting);
  EXPECT_EQ(Row(2), "Limitado a 100 pesquisas por dia.");
  EXPECT_EQ(Row(3), "");
  // Greeting and prompt on blue, white letters; the notice on black.
  const std::vector<std::string> coloured = ScreenWithColours();
  ASSERT_GE(coloured.size(), 4u);
  EXPECT_NE(coloured[0].find("\x1b[97m\x1b[44mAcesso"), std::string::npos) << coloured[0];
  EXPECT_NE(coloured[0].find("1.0\x1b[40m"), std::string::npos) << coloured[0];
  EXPECT_NE(coloured[3].find("44mGoogle"), std::string::npos) << coloured[3];

  Keys("gatos Enter");
  ASSERT_TRUE(WaitFor("Busco s\xC3\xB3 no Brasil?", 6));
  EXPECT_EQ(Row(5), "gatos");
  Keys("n");
  ASSERT_TRUE(WaitFor("N\xC3\xADvel da pesquisa, de 1 a 4?", 7));
  EXPECT_EQ(Row(6), "Busco s\xC3\xB3 no Brasil? n");
  Keys("2 Enter");
  // Nothing found; then rows 2-25 are cleared for the closing question on red.
  ASSERT_TRUE(WaitFor("Mais buscas (s/n)?", 2));
  EXPECT_EQ(Row(1), kGreeting);
  for (int r = 3; r <= 25; ++r) EXPECT_EQ(Row(r), "") << r;
  EXPECT_NE(ScreenWithColours()[1].find("41mMais buscas (s/n)?"), std::string::npos) << ScreenWithColours()[1];

  Keys("n");
  ASSERT_TRUE(WaitForExit());
  EXPECT_EQ(ExitCode(), "0");
  ExpectTerminalRestored();
}

TEST_F(TerminalEndToEnd, EmptyQueryGoesStraightToTheClosingQuestionAndSStartsAgain) {
  Start(80, 25);
  ASSERT_TRUE(WaitFor(kPrompt, 4));
  Keys("Enter");
  ASSERT_TRUE(WaitFor("Mais buscas (s/n)?", 2));
  Keys("s");
  // The answer is echoed behind the question, and the next search asks on the row below.
  ASSERT_TRUE(WaitFor(kPrompt, 3));
  EXPECT_EQ(Row(2), "Mais buscas (s/n)? s");
  EXPECT_EQ(Row(1), kGreeting);
  Keys("Enter");
  ASSERT_TRUE(WaitFor("Mais buscas (s/n)?", 2));
  Keys("x");
  ASSERT_TRUE(WaitForExit());
  EXPECT_EQ(ExitCode(), "0");
}

TEST_F(TerminalEndToEnd, CtrlCIsACharacterAndATermSignalEndsWith255) {
  Start(100, 30);
  ASSERT_TRUE(WaitFor(kPrompt, 4));
  Keys("C-c");
  Keys("C-\\\\");
  Keys("ok");
  ASSERT_TRUE(WaitFor("ok", 5));
  EXPECT_TRUE(ReadFile(dir_ + "/after").empty());  // still running
  const pid_t pid = static_cast<pid_t>(std::stol(ReadFile(dir_ + "/pid")));
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  ASSERT_TRUE(WaitForExit());
  EXPECT_EQ(ExitCode(), "255");
  ExpectTerminalRestored();
}

TEST_F(TerminalEndToEnd, ATooSmallTerminalIsToldSoUntilItGrows) {
  Start(60, 20);
  ASSERT_TRUE(WaitFor("Terminal pequeno demais."));
  EXPECT_TRUE(WaitFor("60 x 20"));
  Tmux("resize-window -t main -x 90 -y 26");
  ASSERT_TRUE(WaitFor(kPrompt, 4));
  EXPECT_EQ(Row(1), kGreeting);
  Keys("Enter");
  ASSERT_TRUE(WaitFor("Mais buscas (s/n)?", 2));
  Keys("n");
  ASSERT_TRUE(WaitForExit());
  EXPECT_EQ(ExitCode(), "0");
  ExpectTerminalRestored();
}

}  // namespace
