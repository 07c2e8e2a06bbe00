// The terminal back end on a pseudo-terminal: raw mode and its restoration, keys from the
// terminal to the key queue, the size check, and signals ending the program.
#include "platform/terminal_backend.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "console/console.h"
#include "console/keyboard.h"
#include "platform/messages.h"
#include "platform/text_encoding.h"

namespace {

class TerminalBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    SetSize(100, 30);
  }
  void TearDown() override {
    console::ResetConsole();
    platform::InstallBackend(nullptr);
    platform::ClearMessages();
  }
  void SetSize(int cols, int rows) {
    if (master_ < 0) {
      struct winsize size {};
      size.ws_col = static_cast<unsigned short>(cols);
      size.ws_row = static_cast<unsigned short>(rows);
      ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    } else {
      struct winsize size {};
      size.ws_col = static_cast<unsigned short>(cols);
      size.ws_row = static_cast<unsigned short>(rows);
      ASSERT_EQ(::ioctl(master_, TIOCSWINSZ, &size), 0);
    }
  }
  void OpenConsole() {
    platform::InstallBackend(platform::MakeTerminalBackend(slave_, slave_));
    ASSERT_NE(platform::Backend(), nullptr);
    console::ResetConsole();
    console::InitConsole();
  }
  // Everything the program wrote to the terminal so far.
  std::string Drain() {
    std::string out;
    char buffer[8192];
    struct pollfd fd {master_, POLLIN, 0};
    while (::poll(&fd, 1, 50) > 0) {
      ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<size_t>(n));
    }
    return out;
  }
  void Type(const std::string& bytes) { ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }

  int master_ = -1, slave_ = -1;
};

TEST_F(TerminalBackendTest, NotATerminalGivesNoBackEnd) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  EXPECT_EQ(platform::MakeTerminalBackend(pipeFds[0], pipeFds[1]), nullptr);
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
}

TEST_F(TerminalBackendTest, RawWhileOpenAndRestoredAfter) {
  struct termios before {};
  ASSERT_EQ(::tcgetattr(slave_, &before), 0);
  OpenConsole();
  struct termios during {};
  ASSERT_EQ(::tcgetattr(slave_, &during), 0);
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0u);
  const std::string opening = Drain();
  EXPECT_NE(opening.find("\x1b[?1049h"), std::string::npos);  // the alternate screen

  console::Write("Ol\xE1");
  EXPECT_NE(Drain().find("Ol\xC3\xA1"), std::string::npos);

  console::ConsoleExit();
  struct termios after {};
  ASSERT_EQ(::tcgetattr(slave_, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  const std::string closing = Drain();
  EXPECT_NE(closing.find("\x1b[?1049l"), std::string::npos);
  EXPECT_NE(closing.find("\x1b[?25h"), std::string::npos);
}

TEST_F(TerminalBackendTest, KeysTypedInTheTerminalReachReadKey) {
  OpenConsole();
  Type("a\x03\x1c\x1b[15;5~\xC3\xA7");
  EXPECT_EQ(console::ReadKey(), 'a');
  EXPECT_EQ(console::ReadKey(), 3);
  EXPECT_EQ(console::ReadKey(), 28);
  EXPECT_EQ(console::ReadKey(), 0);
  EXPECT_EQ(console::ReadKey(), 98);
  EXPECT_EQ(console::ReadKey(), 0xE7);
  // A lone Esc arrives once the terminal has had time to send the rest of a sequence.
  Type("\x1b");
  EXPECT_EQ(console::ReadKey(), 27);
}

TEST_F(TerminalBackendTest, AMessagePostedFromAnotherThreadWakesTheWait) {
  OpenConsole();
  std::thread poster([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    platform::PostMessage({platform::kMsgChar, 'w', 0});
  });
  EXPECT_EQ(console::ReadKey(), 'w');
  poster.join();
}

TEST_F(TerminalBackendTest, ASmallTerminalIsToldSoUntilItGrows) {
  SetSize(60, 20);
  OpenConsole();
  console::Write("grade");
  const std::string small = platform::Utf8ToCp1252(Drain());
  EXPECT_NE(small.find("Terminal pequeno demais"), std::string::npos);
  EXPECT_NE(small.find("60 x 20"), std::string::npos);
  EXPECT_EQ(small.find("grade"), std::string::npos);

  SetSize(80, 25);
  ::raise(SIGWINCH);
  console::KeyPressed();
  const std::string grown = Drain();
  EXPECT_NE(grown.find("grade"), std::string::npos);
}

TEST_F(TerminalBackendTest, SignalsFromOutsideEndLikeCtrlBreak) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    EXPECT_EXIT(
        {
          OpenConsole();
          ::raise(signal);
          console::ReadKey();
        },
        ::testing::ExitedWithCode(255), "")
        << signal;
  }
}

TEST_F(TerminalBackendTest, TerminalGoneEndsLikeCtrlBreak) {
  EXPECT_EXIT(
      {
        OpenConsole();
        ::close(master_);
        console::ReadKey();
      },
      ::testing::ExitedWithCode(255), "");
}

TEST_F(TerminalBackendTest, ACrashStillRestoresTheTerminal) {
  // A forked child shares this test's terminal, so its way out can be seen here.
  ::testing::FLAGS_gtest_death_test_style = "fast";
  struct termios before {};
  ASSERT_EQ(::tcgetattr(slave_, &before), 0);
  EXPECT_DEATH(
      {
        OpenConsole();
        ::raise(SIGSEGV);
      },
      "");
  struct termios after {};
  ASSERT_EQ(::tcgetattr(slave_, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_NE(Drain().find("\x1b[?1049l"), std::string::npos);
}

}  // namespace
