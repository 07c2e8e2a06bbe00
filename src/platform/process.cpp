// Process start with posix_spawn: an argument vector, a working directory, default signal
// dispositions, and no descriptors of ours beyond the standard three.
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "platform/paths.h"
#include "platform/text_encoding.h"

extern char** environ;

namespace platform {
namespace {

struct ProcessState {
  std::vector<pid_t> detached;  // started detached and not yet reaped
};
ProcessState state;

std::string NativeProgram(std::string_view program) {
  const bool isPath = program.find_first_of("/\\") != std::string_view::npos;
  return isPath ? NativePath(program) : Cp1252ToUtf8(program);
}

// Owns the spawn attribute and file-action objects for one start.
class SpawnSetup {
 public:
  SpawnSetup() {
    attrOk_ = posix_spawnattr_init(&attr_) == 0;
    actionsOk_ = posix_spawn_file_actions_init(&actions_) == 0;
  }
  ~SpawnSetup() {
    if (attrOk_) posix_spawnattr_destroy(&attr_);
    if (actionsOk_) posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  bool Prepare(const std::string& directory, bool detached) {
    if (!attrOk_ || !actionsOk_) return false;
    // Whatever we block or ignore (the terminal back end does both) is not the child's business.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (detached) flags |= POSIX_SPAWN_SETSID;
    if (posix_spawnattr_setsigdefault(&attr_, &all) != 0) return false;
    if (posix_spawnattr_setsigmask(&attr_, &none) != 0) return false;
    if (posix_spawnattr_setflags(&attr_, flags) != 0) return false;
    if (detached) {
      if (posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0) != 0) return false;
      if (posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0) != 0) return false;
      if (posix_spawn_file_actions_adddup2(&actions_, 1, 2) != 0) return false;
    }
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

}  // namespace

int StartProcess(std::string_view program, const std::vector<std::string>& arguments,
                 const ProcessOptions& options) {
  ReapDetachedProcesses();
  if (program.empty()) return 0;

  const std::string programPath = NativeProgram(program);
  std::vector<std::string> texts;
  texts.reserve(arguments.size() + 1);
  texts.push_back(programPath);
  for (const std::string& argument : arguments) texts.push_back(Cp1252ToUtf8(argument));
  std::vector<char*> argv;
  argv.reserve(texts.size() + 1);
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);

  const std::string directory = options.workingDirectory.empty() ? std::string() : NativePath(options.workingDirectory);
  SpawnSetup setup;
  if (!setup.Prepare(directory, options.detached)) return 0;

  pid_t pid = 0;
  const bool searchPath = programPath.find('/') == std::string::npos;
  const int error = searchPath
                        ? posix_spawnp(&pid, programPath.c_str(), setup.Actions(), setup.Attr(), argv.data(), environ)
                        : posix_spawn(&pid, programPath.c_str(), setup.Actions(), setup.Attr(), argv.data(), environ);
  if (error != 0 || pid <= 0) return 0;
  if (options.detached) state.detached.push_back(pid);
  return static_cast<int>(pid);
}

void ReapDetachedProcesses() {
  auto ended = [](pid_t pid) {
    int status = 0;
    const pid_t result = waitpid(pid, &status, WNOHANG);
    return result == pid || result < 0;  // ended, or no longer ours to wait for
  };
  state.detached.erase(std::remove_if(state.detached.begin(), state.detached.end(), ended), state.detached.end());
}

}  // namespace platform
