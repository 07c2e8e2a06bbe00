// A terminal console lends its terminal to a program started in it, as a shell does with a
// foreground job: the user's own terminal settings and screen while the program runs, its keys
// left to the program, and the console's raw mode and whole picture back when it has ended.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "console/console.h"
#include "console/keyboard.h"
#include "platform/backend.h"
#include "platform/messages.h"
#include "platform/process.h"
#include "platform/terminal_backend.h"

namespace {

class TerminalLendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    struct winsize size {};
    size.ws_col = 80;
    size.ws_row = 25;
    ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    ASSERT_EQ(::tcgetattr(slave_, &before_), 0);
    platform::InstallBackend(platform::MakeTerminalBackend(slave_, slave_));
    ASSERT_NE(platform::Backend(), nullptr);
    console::ResetConsole();
    console::InitConsole();
  }
  void TearDown() override {
    console::ResetConsole();
    platform::InstallBackend(nullptr);
    platform::ClearMessages();
    ::close(master_);
    ::close(slave_);
  }
  // Everything written to the terminal so far.
  std::string Drain() {
    std::string out;
    char buffer[8192];
    struct pollfd fd {master_, POLLIN, 0};
    while (::poll(&fd, 1, 50) > 0) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<size_t>(n));
    }
    return out;
  }
  void Type(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  bool Raw() {
    struct termios now {};
    ::tcgetattr(slave_, &now);
    return (now.c_lflag & (ICANON | ECHO | ISIG)) == 0;
  }

  int master_ = -1, slave_ = -1;
  struct termios before_ {};
};

TEST_F(TerminalLendTest, LentTerminalIsTheUsersUntilTakenBackThenRepaintedWhole) {
  console::Write("Tavirel aqui");
  Drain();
  ASSERT_TRUE(Raw());

  ASSERT_TRUE(platform::Backend()->LendTerminal());
  struct termios lent {};
  ASSERT_EQ(::tcgetattr(slave_, &lent), 0);
  EXPECT_EQ(lent.c_lflag, before_.c_lflag);
  EXPECT_EQ(lent.c_iflag, before_.c_iflag);
  const std::string leaving = Drain();
  EXPECT_NE(leaving.find("\x1b[?1049l"), std::string::npos) << "the console's screen is left";
  EXPECT_NE(leaving.find("\x1b[?25h"), std::string::npos) << "the cursor is shown";

  // Meanwhile the console draws nothing, and the keys stay in the terminal for the program.
  console::Write(" e mais");
  EXPECT_EQ(Drain().find("mais"), std::string::npos);
  Type("resposta\n");
  console::Delay(100);
  EXPECT_FALSE(console::KeyPressed());
  char line[64] = {};
  struct pollfd in {slave_, POLLIN, 0};
  ASSERT_EQ(::poll(&in, 1, 1000), 1);
  EXPECT_EQ(std::string(line, static_cast<size_t>(::read(slave_, line, sizeof line))), "resposta\n");

  // Ctrl+C typed to the program reaches our process group too; it must not end the console.
  ASSERT_EQ(::raise(SIGINT), 0);
  console::Delay(50);

  platform::Backend()->TakeTerminalBack();
  EXPECT_TRUE(Raw());
  const std::string back = Drain();
  EXPECT_NE(back.find("\x1b[?1049h"), std::string::npos) << "the console's screen again";
  EXPECT_NE(back.find("Tavirel aqui e mais"), std::string::npos) << "the whole picture, what was written meanwhile too";
  Type("k");
  EXPECT_EQ(console::ReadKey(), 'k');
}

TEST_F(TerminalLendTest, ConsoleIsInFrontWhenTheProgramItLentTheTerminalToHasEnded) {
  const int pid = console::StartProgramFromConsole("sleep", {"0.4"}, "");
  ASSERT_GT(pid, 0);
  EXPECT_FALSE(Raw());
  EXPECT_FALSE(console::ConsoleInFront());
  int checks = 0;
  while (!console::ConsoleInFront() && checks < 100) {
    console::Delay(50);
    ++checks;
  }
  EXPECT_GE(checks, 3);
  EXPECT_LT(checks, 100);
  EXPECT_FALSE(platform::ProcessRunning(pid));
  EXPECT_TRUE(Raw());
  EXPECT_NE(Drain().find("\x1b[?1049h"), std::string::npos);
}

TEST_F(TerminalLendTest, AProgramThatCannotStartLeavesTheTerminalRaw) {
  EXPECT_EQ(console::StartProgramFromConsole("kalimo-programa-inexistente", {}, ""), 0);
  EXPECT_TRUE(Raw());
  EXPECT_TRUE(console::ConsoleInFront());
}

}  // namespace
