/*
 * Drives tmux through shell commands on a private socket. Reading the screen always takes a fresh
 * capture, and WaitFor repeats that until the text shows.
 */
#include "support/tmux_session.h"

#include <unistd.h>

#include <cstdlib>

#include "support/e2e_support.h"

namespace e2e {

TmuxSession::TmuxSession(const std::string& name) : socket_(name + "-" + std::to_string(::getpid())) {}

bool TmuxSession::Start(const std::string& script, int cols, int rows) {
  // Quoted twice because two shells read it: the one run by system takes off the outer quotes, the
  // one tmux starts takes off the inner.
  const std::string command = "tmux -L " + socket_ + " -f /dev/null new-session -d -s main -x " +
                              std::to_string(cols) + " -y " + std::to_string(rows) + " " +
                              Quote("sh -c " + Quote(script));
  // The session is detached, so success means that it was created, not that the script went well.
  return std::system(command.c_str()) == 0;
}

std::string TmuxSession::Tmux(const std::string& args) {
  return Shell("tmux -L " + socket_ + " " + args + " 2>/dev/null");
}

std::string TmuxSession::Row(int row) {
  const std::vector<std::string> lines = Lines(Screen());
  return row >= 1 && row <= static_cast<int>(lines.size()) ? lines[static_cast<size_t>(row - 1)] : std::string();
}

::testing::AssertionResult TmuxSession::WaitFor(const std::string& text, int row, int seconds) {
  const bool shown = WaitUntil(
      [&] {
        const std::vector<std::string> lines = Lines(Screen());
        for (size_t i = 0; i < lines.size(); ++i) {
          // Rows count from 1 and i from 0.
          if ((row == 0 || static_cast<int>(i) + 1 == row) && lines[i].find(text) != std::string::npos) return true;
        }
        return false;
      },
      seconds, 20);
  if (shown) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "never shown: " << text << "\n" << Screen();
}

}  // namespace e2e
