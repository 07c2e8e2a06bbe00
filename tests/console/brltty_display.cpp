/*
 * Runs a real BRLTTY process as a child that draws on a tmux pane, and reads the braille text back
 * from that pane. Start opens the pane, settles on a host number and hands over to Launch, which
 * spawns the process and waits for its socket; Text and WaitFor then look at the pane's first row.
 * The pane and the host number outlive Kill, so after a restart clients find the display at the
 * same address.
 */
#include "console/brltty_display.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/e2e_support.h"

namespace braille_testing {
namespace {

// Where BRLTTY puts BrlAPI's local sockets (Debian's build).
const std::string kSocketDir = "/var/lib/BrlAPI/";

bool SocketInUse(int host) {
  std::error_code error;
  return std::filesystem::exists(kSocketDir + std::to_string(host), error) ||
         std::filesystem::exists(kSocketDir + "." + std::to_string(host), error);
}

// True while the process runs (an ended one is reaped here).
bool Alive(pid_t pid) {
  // With WNOHANG, waitpid gives 0 only for a child still running; an ended child gives its pid and
  // an error gives -1, and both count as not alive.
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, WNOHANG) == 0;
}

}  // namespace

bool BrlttyDisplay::Available() {
  return !e2e::Shell("command -v brltty").empty() &&
         (std::filesystem::exists("/lib/brltty/libbrlttybtt.so") ||
          std::filesystem::exists("/usr/lib/brltty/libbrlttybtt.so"));
}

bool BrlttyDisplay::Start() {
  if (!paneStarted_) {
    // Nothing in the pane reads its terminal: every key typed there goes to BRLTTY.
    if (!pane_.Start("sleep 600", 80, 4)) return false;
    paneStarted_ = true;
  }
  if (host_ >= 0) return Launch();
  // A host number no other test on this machine uses: an unused socket, then BRLTTY's own lock.
  for (int tries = 0, host = 100 + ::getpid() % 800; tries < 30; ++tries, host = 100 + (host - 99) % 800) {
    // The numbers stay within 100 to 899: from 899 the step gives 100 + 800 % 800, which is 100
    // again.
    if (SocketInUse(host)) continue;
    // Launch builds both the socket name and the host option from host_, so it is set before the
    // call.
    host_ = host;
    if (Launch()) return true;
  }
  host_ = -1;
  return false;
}

bool BrlttyDisplay::Launch() {
  const std::string tty = e2e::TrimLineEnds(pane_.Tmux("display -p -t main '#{pane_tty}'"));
  if (tty.empty()) return false;
  pid_ = e2e::Spawn({"brltty", "-n", "-q", "-b", "tt", "-d", tty, "-B", "term=xterm", "-x", "no", "-s", "no", "-A",
                     "host=:" + std::to_string(host_) + ",auth=none"},
                    {{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}}, logFile_);
  if (pid_ <= 0) return false;
  const std::string socket = kSocketDir + std::to_string(host_);
  bool alive = true;
  const bool listening = e2e::WaitUntil(
      [&] {
        std::error_code error;
        alive = Alive(pid_);
        // An early exit ends the wait too, so a failed launch does not use up the whole time-out.
        return !alive || std::filesystem::exists(socket, error);
      },
      10);
  if (listening && alive) return true;
  // Alive has already reaped a process that ended, so only one still running at the time-out is
  // signalled.
  if (alive) Kill();
  pid_ = -1;
  return false;
}

void BrlttyDisplay::Kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  e2e::WaitForExit(pid_, 10);
  pid_ = -1;
}

void BrlttyDisplay::Stop() {
  Kill();
  if (paneStarted_) pane_.Kill();
  paneStarted_ = false;
}

std::string BrlttyDisplay::Text() {
  std::string text = pane_.Row(1);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

::testing::AssertionResult BrlttyDisplay::WaitFor(const std::string& text, int seconds) {
  std::string shown;
  if (e2e::WaitUntil(
          [&] {
            shown = Text();
            return shown.find(text) != std::string::npos;
          },
          seconds, 20)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "the display never showed \"" << text << "\"; its pane shows:\n"
                                       << pane_.Screen();
}

}  // namespace braille_testing
