// An X display of the test's own: Xvfb on a display number it chooses itself, 1024x768 in
// 24-bit colour, no TCP; and xdotool on it.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace e2e {

class Xvfb {
 public:
  Xvfb() = default;
  ~Xvfb() { Stop(); }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  // Starts the server with these arguments added; false when it could not be started or named
  // no display.
  bool Start(const std::vector<std::string>& moreArguments = {});
  // Ends the server (by its process id) and waits for it.
  void Stop();
  // ":<number>", or "" while none is running.
  const std::string& display() const { return display_; }

  // Runs xdotool on the display, ended after seconds at the latest; its output.
  std::string Xdotool(const std::string& args, int seconds = 10) const;
  // Waits (up to seconds) for windows whose name matches the pattern; their ids, one a line,
  // without the last line end.
  std::string FindWindow(const std::string& namePattern, int seconds = 20) const;
  std::string FocusedWindow() const;
  void Focus(const std::string& window) const { Xdotool("windowfocus --sync " + window); }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace e2e
