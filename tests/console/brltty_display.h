// A braille display for end-to-end tests: the real BRLTTY with its TTY braille driver on a
// tmux pane of the test's own. The pane's first row shows the display's text, its second the
// dots; the pane's Up, Down, Left and Right keys are the display's line-up, line-down and
// panning keys, its characters, Enter, Backspace and Escape the display's keyboard. BrlAPI
// listens on a local socket of a host number nobody else uses (BRLAPI_HOST=":N").
#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>

#include "support/tmux_session.h"

namespace braille_testing {

class BrlttyDisplay {
 public:
  explicit BrlttyDisplay(std::string logFile) : logFile_(std::move(logFile)) {}
  ~BrlttyDisplay() { Stop(); }
  BrlttyDisplay(const BrlttyDisplay&) = delete;
  BrlttyDisplay& operator=(const BrlttyDisplay&) = delete;

  // Whether this machine has BRLTTY with its TTY driver.
  static bool Available();
  // Starts BRLTTY on a fresh pane (a free host number the first time, the same one after a
  // Kill); false when it could not be started.
  bool Start();
  // Ends BRLTTY (SIGTERM, as a service manager stops it); the pane stays for a new Start.
  void Kill();
  void Stop();

  // The value of BRLAPI_HOST for the programs under test.
  std::string Host() const { return ":" + std::to_string(host_); }
  // The display's text as shown now (UTF-8, trailing blanks left out).
  std::string Text();
  // Waits until the display shows text somewhere on it; on time-out the message tells what
  // it showed.
  ::testing::AssertionResult WaitFor(const std::string& text, int seconds = 10);
  // Presses keys of the display (tmux key names: Up, Down, Left, Right, Enter, letters).
  void Keys(const std::string& keys) { pane_.Keys(keys); }

 private:
  bool Launch();

  std::string logFile_;
  e2e::TmuxSession pane_{"brltty-display"};
  bool paneStarted_ = false;
  int host_ = -1;
  pid_t pid_ = -1;
};

}  // namespace braille_testing
