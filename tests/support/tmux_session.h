// A terminal for the program under test: a tmux server of the test's own (its socket named
// after the test and this process), one session "main" whose pane runs a shell script.
// send-keys types, capture-pane reads the rows. The server ends with the object.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace e2e {

class TmuxSession {
 public:
  // The socket is "<name>-<this process's id>".
  explicit TmuxSession(const std::string& name);
  ~TmuxSession() { Kill(); }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Opens the session in a terminal of cols x rows running script with sh (no tmux settings
  // file read); false when tmux could not.
  bool Start(const std::string& script, int cols = 80, int rows = 25);
  // Runs a tmux command on this server; its output (error output dropped).
  std::string Tmux(const std::string& args);
  void Keys(const std::string& keys) { Tmux("send-keys -t main " + keys); }
  void Kill() { Tmux("kill-server"); }

  std::string Screen() { return Tmux("capture-pane -p -t main"); }
  // The screen with its colours as escape sequences.
  std::string ScreenWithColours() { return Tmux("capture-pane -p -e -t main"); }
  // Row 1 is the top one; "" below the last.
  std::string Row(int row);
  // Waits until a row shows text (row 0: any row); on time-out the message holds the screen.
  ::testing::AssertionResult WaitFor(const std::string& text, int row = 0, int seconds = 30);

 private:
  std::string socket_;
};

}  // namespace e2e
