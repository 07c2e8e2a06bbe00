/*
 * Runs an X server as a child process on a display number that the server picks, and drives it
 * with xdotool through the shell. Start gives the child the write end of a pipe and waits for one
 * line from it. The pid and the display string are set there and cleared by Stop; the xdotool
 * helpers build their commands from the display string, so they need a successful Start first.
 */
#include "support/xvfb.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/e2e_support.h"

extern char** environ;

namespace e2e {

bool Xvfb::Start(const std::vector<std::string>& moreArguments) {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  // Xvfb writes the display number it chose, and a line end, to this descriptor.
  std::vector<std::string> arguments = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                        "1024x768x24", "-nolisten", "tcp"};
  arguments.insert(arguments.end(), moreArguments.begin(), moreArguments.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of arguments, which must not change until the spawn is
  // done.
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned != 0) {
    // A failed spawn leaves no usable pid, and Stop must not signal one.
    pid_ = -1;
    ::close(fds[0]);
    return false;
  }
  // With the parent's write end closed, a server that dies early ends this loop by end of file.
  std::string number;
  char c;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  if (number.empty()) {
    Stop();
    return false;
  }
  display_ = ":" + number;
  return true;
}

void Xvfb::Stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
  display_.clear();
}

std::string Xvfb::Xdotool(const std::string& args, int seconds) const {
  return Shell("DISPLAY=" + display_ + " timeout " + std::to_string(seconds) + " xdotool " + args + " 2>/dev/null");
}

std::string Xvfb::FindWindow(const std::string& namePattern, int seconds) const {
  return TrimLineEnds(Xdotool("search --sync --name " + Quote(namePattern), seconds));
}

std::string Xvfb::FocusedWindow() const { return TrimLineEnds(Xdotool("getwindowfocus")); }

}  // namespace e2e
