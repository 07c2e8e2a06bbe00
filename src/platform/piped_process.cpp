// fork and exec rather than posix_spawn: the child has to ask for a signal at its parent's
// death (prctl) and take its own process group before exec, which spawn attributes cannot say.
#include "platform/piped_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <chrono>
#include <filesystem>
#include <thread>

extern char** environ;

namespace platform {
namespace {

void CloseIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void BecomeChild(int childReads, int childWrites, pid_t parent, const char* program, char* const* argv) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(127);  // the parent died before the request took hold
  ::setpgid(0, 0);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal != SIGKILL && signal != SIGSTOP) ::signal(signal, SIG_DFL);
  }
  // Out of the way of 3 and 4 first, then into place (dup2 clears close-on-exec).
  const int reads = ::fcntl(childReads, F_DUPFD, 10);
  const int writes = ::fcntl(childWrites, F_DUPFD, 10);
  const int devNull = ::open("/dev/null", O_RDWR);
  if (reads < 0 || writes < 0 || devNull < 0) ::_exit(127);
  if (::dup2(devNull, 0) < 0 || ::dup2(devNull, 1) < 0 || ::dup2(devNull, 2) < 0) ::_exit(127);
  if (::dup2(reads, 3) < 0 || ::dup2(writes, 4) < 0) ::_exit(127);
  ::close_range(5, ~0U, 0);
  ::execve(program, argv, environ);
  ::_exit(127);
}

}  // namespace

PipedProcess StartPipedProcess(const std::string& program, const std::vector<std::string>& arguments) {
  PipedProcess child;
  int toChild[2], fromChild[2];
  if (::pipe2(toChild, O_CLOEXEC) != 0) return child;
  if (::pipe2(fromChild, O_CLOEXEC) != 0) {
    ::close(toChild[0]);
    ::close(toChild[1]);
    return child;
  }
  std::vector<std::string> texts{program};
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);

  // A child that ends while we write to it must not end us with SIGPIPE: the write fails instead.
  std::signal(SIGPIPE, SIG_IGN);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) BecomeChild(toChild[0], fromChild[1], parent, program.c_str(), argv.data());
  ::close(toChild[0]);
  ::close(fromChild[1]);
  if (pid < 0) {
    ::close(toChild[1]);
    ::close(fromChild[0]);
    return child;
  }
  ::setpgid(pid, pid);  // also here, so that a kill of the group right after the start finds it
  child.pid = pid;
  child.toChild = toChild[1];
  child.fromChild = fromChild[0];
  ::fcntl(child.toChild, F_SETFL, ::fcntl(child.toChild, F_GETFL) | O_NONBLOCK);
  return child;
}

bool WriteToChild(const PipedProcess& child, std::string_view bytes, int timeoutMs) {
  if (child.toChild < 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!bytes.empty()) {
    const ssize_t n = ::write(child.toChild, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;  // EPIPE: it has ended
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    struct pollfd out {child.toChild, POLLOUT, 0};
    ::poll(&out, 1, static_cast<int>(left.count()));
  }
  return true;
}

int ReadFromChild(const PipedProcess& child, std::string& buffer, int timeoutMs) {
  if (child.fromChild < 0) return -1;
  struct pollfd in {child.fromChild, POLLIN, 0};
  const int ready = ::poll(&in, 1, timeoutMs);
  if (ready < 0) return errno == EINTR ? 0 : -1;
  if (ready == 0) return 0;
  char chunk[65536];
  const ssize_t n = ::read(child.fromChild, chunk, sizeof chunk);
  if (n < 0) return errno == EINTR || errno == EAGAIN ? 0 : -1;
  if (n == 0) return -1;
  buffer.append(chunk, static_cast<size_t>(n));
  return 1;
}

void EndPipedProcess(PipedProcess& child, int graceMs) {
  CloseIfOpen(child.toChild);
  CloseIfOpen(child.fromChild);
  if (child.pid <= 0) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
  int status = 0;
  pid_t ended = ::waitpid(child.pid, &status, WNOHANG);
  while (ended == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ended = ::waitpid(child.pid, &status, WNOHANG);
  }
  // The group too: processes the child started end with it.
  ::kill(-child.pid, SIGKILL);
  if (ended == 0) ::waitpid(child.pid, &status, 0);
  child.pid = 0;
}

bool RunningAsRoot() { return ::geteuid() == 0; }

namespace {

// The area's directory, made if need be; empty unless it is a real directory of ours that no
// one else can enter (a shared /tmp could hold another user's, or a link, by that name).
std::string UserArea(const std::string& area) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const char* temporary = std::getenv("TMPDIR");
  const std::string path = runtime && *runtime == '/'
                               ? std::string(runtime) + "/" + area
                               : std::string(temporary && *temporary == '/' ? temporary : "/tmp") + "/" + area + "-" +
                                     std::to_string(::getuid());
  ::mkdir(path.c_str(), 0700);
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid() ||
      (status.st_mode & 077) != 0) {
    return {};
  }
  return path;
}

}  // namespace

std::string MakeProcessDirectory(const std::string& area, const std::string& prefix) {
  const std::string parent = UserArea(area);
  if (parent.empty()) return {};
  std::string pattern = parent + "/" + prefix + std::to_string(::getpid()) + "-XXXXXX";
  return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

int RemoveDirectoriesOfEndedProcesses(const std::string& area, const std::string& prefix) {
  const std::string parent = UserArea(area);
  if (parent.empty()) return 0;
  int removed = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(parent, error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(prefix)) continue;
    const size_t dash = name.find('-', prefix.size());
    const std::string number = name.substr(prefix.size(), dash == std::string::npos ? 0 : dash - prefix.size());
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos || number.size() > 9) continue;
    const pid_t owner = static_cast<pid_t>(std::stol(number));
    if (owner <= 0 || ::kill(owner, 0) == 0 || errno != ESRCH) continue;  // alive, or not ours to judge
    std::error_code ignored;
    if (std::filesystem::remove_all(entry.path(), ignored) > 0) ++removed;
  }
  return removed;
}

}  // namespace platform
