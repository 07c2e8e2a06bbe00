/*
 * Appends time-stamped lines to a log file named after the program, in the user's state directory,
 * and makes mark files beside it. LogStart should come before the first LogLine, or lines go under
 * the default name. The path is worked out anew for each line and the file opened and closed each
 * time; a line that cannot be written is dropped without notice.
 */
#include "platform/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "platform/text_encoding.h"

namespace platform {
namespace {

struct LogState {
  std::string program = "tavirel";
};
LogState State;

void MakeDirectories(const std::string& dir) {
  // Makes each level in turn: "/a/b" gives "/a", then "/a/b". Results of mkdir are ignored, since
  // it fails on levels that exist already; a real failure shows when a file is opened there.
  for (std::size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    ::mkdir(dir.substr(0, slash).c_str(), 0700);
    if (slash == std::string::npos) break;
  }
}

}  // namespace

void LogStart(std::string_view programName) {
  if (!programName.empty()) State.program = std::string(programName);
}

namespace {

// $XDG_STATE_HOME/kalimo (default ~/.local/state/kalimo), made when missing; empty without a
// home directory.
std::string StateDirectory() {
  const char* stateHome = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  std::string dir;
  if (stateHome != nullptr && *stateHome == '/') {
    dir = std::string(stateHome) + "/kalimo";
  } else if (home != nullptr && *home != '\0') {
    dir = std::string(home) + "/.local/state/kalimo";
  } else {
    return std::string();
  }
  MakeDirectories(dir);
  return dir;
}

}  // namespace

std::string LogPath() {
  const std::string dir = StateDirectory();
  // Lets LogLine go on as usual while its text is discarded.
  if (dir.empty()) return "/dev/null";
  return dir + "/" + State.program + ".log";
}

bool MakeStateMarkOnce(std::string_view name) {
  const std::string dir = StateDirectory();
  if (dir.empty()) return false;
  const std::string path = dir + "/" + std::string(name);
  // O_EXCL makes the test and the creation one step, so of two processes only one gets true. False
  // can also mean that the file could not be made.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

void LogLine(std::string_view text) {
  char stamp[32] = {};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) != nullptr) std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &local);
  std::string line = stamp;
  for (const char c : text) line += (c == '\n' || c == '\r') ? ' ' : c;
  line = Cp1252ToUtf8(line) + '\n';
  const int fd = ::open(LogPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // One write of the whole line, so lines of two processes (tavirel and its navelo) never mix.
  [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
  ::close(fd);
}

}  // namespace platform
