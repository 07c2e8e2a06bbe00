// Process start with posix_spawn: an argument vector, a working directory, default signal
// dispositions, and no descriptors of ours beyond the standard three.
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <utility>

#include "platform/paths.h"
#include "platform/text_encoding.h"

// Starts programs through posix_spawn and keeps track of them until their exit status is
// collected. StartProcess has SpawnSetup prepare the child's signals and descriptors, then records
// the new id in the shared state. ReapDetachedProcesses and ProcessRunning collect an ended child
// with waitpid and move its id from the started list to the endings, where ProcessExitCode looks
// it up. ReadProgramOutput shares the setup but waits for its own child and leaves that state
// alone. The state has no lock, so calls that use it belong on one thread.
extern char** environ;

namespace platform {
namespace {

struct ProcessState {
  std::vector<pid_t> started;  // started by StartProcess and not yet seen to end
  int lastError = 0;           // errno of the latest failed StartProcess
  // How the latest few ended: process id and exit code, newest last.
  std::vector<std::pair<pid_t, int>> endings;
};
ProcessState state;

constexpr size_t kEndingsKept = 16;

// Turns a wait status into the code kept for ProcessExitCode: exit(3) gives 3, an end by SIGKILL
// (9) gives 128 + 9 = 137. With 16 endings held, the oldest makes room, and its code then reads as
// -1.
void RememberEnding(pid_t pid, int status) {
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
  if (state.endings.size() >= kEndingsKept) state.endings.erase(state.endings.begin());
  state.endings.emplace_back(pid, code);
}

// A separator of either kind makes the text a path to be mapped; a bare name is just re-encoded,
// so that it stays free of "/" and StartProcess still searches PATH for it.
std::string NativeProgram(std::string_view program) {
  const bool isPath = program.find_first_of("/\\") != std::string_view::npos;
  return isPath ? NativePath(program) : Cp1252ToUtf8(program);
}

// Owns the spawn attribute and file-action objects for one start.
class SpawnSetup {
 public:
  // Each init result is kept because the destructor may destroy just what was initialised, and
  // Prepare refuses to work with half a setup.
  SpawnSetup() {
    attrOk_ = posix_spawnattr_init(&attr_) == 0;
    actionsOk_ = posix_spawn_file_actions_init(&actions_) == 0;
  }
  ~SpawnSetup() {
    if (attrOk_) posix_spawnattr_destroy(&attr_);
    if (actionsOk_) posix_spawn_file_actions_destroy(&actions_);
  }
  // A copy would destroy the same spawn objects a second time.
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // outputFd >= 0: standard output goes there, input and error to /dev/null (a helper whose
  // answer is read).
  bool Prepare(const std::string& directory, bool detached, int outputFd = -1) {
    if (!attrOk_ || !actionsOk_) return false;
    // Whatever we block or ignore (the terminal back end does both) is not the child's business.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    // The two signal sets below take effect only with these flags set.
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (detached) flags |= POSIX_SPAWN_SETSID;
    if (posix_spawnattr_setsigdefault(&attr_, &all) != 0) return false;
    if (posix_spawnattr_setsigmask(&attr_, &none) != 0) return false;
    if (posix_spawnattr_setflags(&attr_, flags) != 0) return false;
    if (detached) {
      if (posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0) != 0) return false;
      if (posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0) != 0) return false;
      if (posix_spawn_file_actions_adddup2(&actions_, 1, 2) != 0) return false;
    } else if (outputFd >= 0) {
      if (posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0) != 0) return false;
      // The copy made by dup2 lacks close-on-exec, so descriptor 1 survives the exec although the
      // pipe end it came from is marked to close.
      if (posix_spawn_file_actions_adddup2(&actions_, outputFd, 1) != 0) return false;
      if (posix_spawn_file_actions_addopen(&actions_, 2, "/dev/null", O_WRONLY, 0) != 0) return false;
    }
    // File actions run in the order they were added: this must follow the dup2 above, which still
    // needs outputFd, a descriptor this closes when it is 3 or higher.
    if (posix_spawn_file_actions_addclosefrom_np(&actions_, 3) != 0) return false;
    if (!directory.empty() && posix_spawn_file_actions_addchdir_np(&actions_, directory.c_str()) != 0) {
      return false;
    }
    return true;
  }
  const posix_spawnattr_t* Attr() const { return &attr_; }
  const posix_spawn_file_actions_t* Actions() const { return &actions_; }

 private:
  posix_spawnattr_t attr_{};
  posix_spawn_file_actions_t actions_{};
  bool attrOk_ = false;
  bool actionsOk_ = false;
};

// Directories usually carry execute permission too, hence the test for a regular file. stat
// follows links, so a link to a program counts.
bool IsExecutableFile(const std::string& native) {
  struct stat info {};
  return ::stat(native.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(native.c_str(), X_OK) == 0;
}

// The pointers lead into the strings of texts, which must stay alive and unchanged until the spawn
// call has returned. The closing nullptr marks the end of argv.
std::vector<char*> ArgumentPointers(std::vector<std::string>& texts) {
  std::vector<char*> argv;
  argv.reserve(texts.size() + 1);
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

int StartProcess(std::string_view program, const std::vector<std::string>& arguments,
                 const ProcessOptions& options) {
  ReapDetachedProcesses();
  // Set ahead of the checks, so an empty program name reports ENOENT.
  state.lastError = ENOENT;
  if (program.empty()) return 0;

  const std::string programPath = NativeProgram(program);
  std::vector<std::string> texts;
  texts.reserve(arguments.size() + 1);
  texts.push_back(programPath);
  for (const std::string& argument : arguments) texts.push_back(Cp1252ToUtf8(argument));
  std::vector<char*> argv = ArgumentPointers(texts);

  const std::string directory = options.workingDirectory.empty() ? std::string() : NativePath(options.workingDirectory);
  SpawnSetup setup;
  if (!setup.Prepare(directory, options.detached)) {
    state.lastError = ENOMEM;
    return 0;
  }

  pid_t pid = 0;
  const bool searchPath = programPath.find('/') == std::string::npos;
  const int error = searchPath
                        ? posix_spawnp(&pid, programPath.c_str(), setup.Actions(), setup.Attr(), argv.data(), environ)
                        : posix_spawn(&pid, programPath.c_str(), setup.Actions(), setup.Attr(), argv.data(), environ);
  // posix_spawn returns its error number directly, so errno is not consulted.
  if (error != 0 || pid <= 0) {
    state.lastError = error != 0 ? error : ECHILD;
    return 0;
  }
  state.lastError = 0;
  state.started.push_back(pid);
  return static_cast<int>(pid);
}

void ReapDetachedProcesses() {
  // Waits id by id: waitpid(-1) would also take the status of children that other code waits for,
  // such as those of StartPipedProcess. A failed wait drops the id without recording an ending.
  auto ended = [](pid_t pid) {
    int status = 0;
    const pid_t result = waitpid(pid, &status, WNOHANG);
    if (result == pid) RememberEnding(pid, status);
    return result == pid || result < 0;  // ended, or no longer ours to wait for
  };
  state.started.erase(std::remove_if(state.started.begin(), state.started.end(), ended), state.started.end());
}

int LastStartError() { return state.lastError; }

int ProcessExitCode(int pid) {
  // Newest first, because the system can reuse an id: the latest ending under that number wins.
  for (auto it = state.endings.rbegin(); it != state.endings.rend(); ++it) {
    if (it->first == static_cast<pid_t>(pid)) return it->second;
  }
  return -1;
}

bool ProcessRunning(int pid) {
  // An id missing from the list is refused before any waitpid, so asking about some other child
  // cannot collect it.
  const auto at = std::find(state.started.begin(), state.started.end(), static_cast<pid_t>(pid));
  if (pid <= 0 || at == state.started.end()) return false;
  int status = 0;
  const pid_t result = waitpid(*at, &status, WNOHANG);
  if (result == 0) return true;
  if (result == *at) RememberEnding(result, status);
  state.started.erase(at);  // ended, or no longer ours to wait for
  return false;
}

std::string FindExecutable(std::string_view program) {
  if (program.empty()) return std::string();
  if (program.find_first_of("/\\") != std::string_view::npos) {
    const std::string native = NativePath(program);
    return IsExecutableFile(native) ? Utf8ToCp1252(native) : std::string();
  }
  const std::string name = Cp1252ToUtf8(program);
  const char* path = std::getenv("PATH");
  const std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t from = 0;
  // Splits at each colon: "/usr/bin::/opt" tries /usr/bin, the current directory, then /opt. The
  // entry without a colon after it is the last.
  for (;;) {
    const size_t colon = dirs.find(':', from);
    const std::string dir = dirs.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
    // An empty entry is the current directory.
    const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    if (IsExecutableFile(candidate)) return Utf8ToCp1252(candidate);
    if (colon == std::string::npos) return std::string();
    from = colon + 1;
  }
}

std::optional<std::string> ReadProgramOutput(const std::string& program, const std::vector<std::string>& arguments,
                                             int timeoutMs, size_t maxBytes) {
  int pipeFds[2];
  // Close-on-exec keeps both ends out of any other program started meanwhile; an extra holder of
  // the write end would delay end of file.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
  std::vector<std::string> texts;
  texts.push_back(program);
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv = ArgumentPointers(texts);

  pid_t pid = 0;
  int error = ENOMEM;
  {
    SpawnSetup setup;
    if (setup.Prepare(std::string(), false, pipeFds[1])) {
      error = program.find('/') == std::string::npos
                  ? posix_spawnp(&pid, program.c_str(), setup.Actions(), setup.Attr(), argv.data(), environ)
                  : posix_spawn(&pid, program.c_str(), setup.Actions(), setup.Attr(), argv.data(), environ);
    }
  }
  ::close(pipeFds[1]);
  if (error != 0 || pid <= 0) {
    ::close(pipeFds[0]);
    return std::nullopt;
  }

  using Clock = std::chrono::steady_clock;
  // One deadline covers reading and waiting: with 500 ms, output that closes after 300 leaves
  // about 200 for the exit.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  auto msLeft = [&] {
    // Clamped at 0 because poll takes a negative timeout as waiting without limit.
    return static_cast<int>(
        std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
  };
  std::string output;
  bool timedOut = false;
  for (;;) {
    struct pollfd in {pipeFds[0], POLLIN, 0};
    const int ready = ::poll(&in, 1, msLeft());
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      timedOut = ready == 0;
      break;
    }
    char buffer[4096];
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the helper closed its output
    // Past maxBytes the loop goes on reading and discards the rest, since a full pipe would block
    // the helper before it could exit. With a limit of 5000 and 4096 bytes held, the next 4096 add
    // 904.
    if (output.size() < maxBytes) output.append(buffer, std::min(static_cast<size_t>(n), maxBytes - output.size()));
  }
  ::close(pipeFds[0]);

  int status = 0;
  pid_t result = 0;
  // Closed output does not mean the helper has ended, so its exit is polled every 5 ms until the
  // same deadline.
  while (!timedOut && (result = waitpid(pid, &status, WNOHANG)) == 0) {
    if (msLeft() == 0) {
      timedOut = true;
      break;
    }
    struct timespec pause {0, 5'000'000};
    ::nanosleep(&pause, nullptr);
  }
  if (timedOut) {
    ::kill(pid, SIGKILL);
    // Blocks until the kill has taken effect and leaves no zombie; what was read so far is
    // dropped.
    waitpid(pid, &status, 0);
    return std::nullopt;
  }
  if (result != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return output;
}

}  // namespace platform
