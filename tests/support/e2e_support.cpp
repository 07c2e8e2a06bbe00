/*
 * Runs programs and shell lines for the tests, reads back what they left in files, and waits for
 * things that happen in their own time. WaitUntil is the base of the waiting: WaitForWrittenLine
 * and WaitForExit pass it a condition that also stores the result. Spawn and RunWithoutTerminal
 * share SpawnWithFiles, which builds the child's environment and redirects its streams; whoever
 * calls Spawn must still call WaitForExit to reap the process. Failures come back as empty strings
 * or -1, not as exceptions.
 */
#include "support/e2e_support.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

extern char** environ;

namespace e2e {

// The command's exit status is dropped, and a pipe that cannot be opened gives "", the same as a
// silent command.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  // A line end at the very end adds no empty line, but empty lines between others are kept:
  // "a\n\nb\n" gives "a", "" and "b".
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string TrimLineEnds(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

void Sleep(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

bool WaitUntil(const std::function<bool()>& done, int seconds, int pollMilliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (true) {
    // Asked before the clock is looked at, so done runs at least once even with zero seconds, and
    // once more after the last sleep.
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    Sleep(pollMilliseconds);
  }
}

std::string WaitForWrittenLine(const std::string& path, int seconds) {
  std::string text;
  const bool written = WaitUntil(
      [&] {
        text = ReadFile(path);
        // The shell creates the file empty before echo writes to it, so its existence proves
        // nothing; the closing line end does.
        return !text.empty() && text.back() == '\n';
      },
      seconds);
  return written ? text : std::string();
}

std::string WaveSamples(const std::string& path) {
  const std::string file = ReadFile(path);
  return file.size() > 44 ? file.substr(44) : std::string();
}

std::string DataRecording(const std::string& relative) {
  return WaveSamples(KALIMO_DATA "/som/" + relative + ".wav");
}

std::string KnownStretch(const std::string& samples, size_t most) {
  // Ten bytes with most 100 give nine. Empty input is handled apart, as size() - 1 would wrap
  // round.
  return samples.empty() ? samples : samples.substr(0, std::min(samples.size() - 1, most));
}

std::string TerminalSettings(int port, const std::string& more) {
  // more lands inside [TAVIREL] and must end with a line end, or the next section header would
  // join its last line.
  std::string ini = "[VIDEO]\nTERMINAL=S\n[TAVIREL]\nSERVICO=GOOGLE\nSERVIDOR=127.0.0.1\nPORTA=" +
                    std::to_string(port) + "\n" + more + "[SINTETIZADOR]\n";
  for (int speed = 1; speed <= 5; ++speed) ini += "CORTAFALA" + std::to_string(speed) + "=N\n";
  return ini;
}

std::string RunWithDiskAudio(const std::string& program, const std::string& dir, const std::string& audioFile,
                             const std::string& exitFile) {
  // Only program is quoted: dir, audioFile and exitFile must hold no blanks or other characters
  // special to the shell.
  return "env XDG_CONFIG_HOME=" + dir + "/config SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + audioFile + " " +
         Quote(program) + " 2>" + dir + "/stderr; echo $? > " + exitFile + "; sleep 60";
}

namespace {

// Spawn, with standard error to errorFile, or to the output when that is empty.
pid_t SpawnWithFiles(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                     const std::string& outputFile, const std::string& errorFile, const std::string& directory,
                     const std::vector<std::string>& unset) {
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    // Inherited entries that env replaces are left out, so no name appears twice. A name in both
    // env and unset is still set, from env.
    if (!env.count(name) && std::find(unset.begin(), unset.end(), name) == unset.end()) environment.push_back(entry);
  }
  for (const auto& [name, value] : env) environment.push_back(name + "=" + value);
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Pointers are taken only once environment is complete, since a growing vector would move its
  // strings.
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (errorFile.empty()) {
    // The actions run in order: standard output is already the file, so both streams share one
    // position and do not overwrite each other.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  // Comes after the opens, so relative output paths are still resolved from the caller's
  // directory.
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t pid = -1;
  // posix_spawnp returns an error number, so any nonzero result is turned into -1.
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace

pid_t Spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            const std::string& outputFile, const std::string& directory, const std::vector<std::string>& unset) {
  return SpawnWithFiles(argv, env, outputFile, "", directory, unset);
}

int WaitForExit(pid_t pid, int seconds) {
  int code = -1;
  const bool ended = WaitUntil(
      [&] {
        int status = 0;
        // WNOHANG makes waitpid return 0 while the process runs. Once it has ended, this call also
        // reaps it; SIGKILL, number 9, gives 137.
        if (::waitpid(pid, &status, WNOHANG) != pid) return false;
        code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
      },
      seconds);
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  return code;
}

Finished RunWithoutTerminal(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                            const std::string& scratchDir, int seconds) {
  const std::string outputFile = scratchDir + "/stdout", errorFile = scratchDir + "/stderr";
  const pid_t pid = SpawnWithFiles(argv, env, outputFile, errorFile, "", {"DISPLAY", "WAYLAND_DISPLAY"});
  Finished finished;
  if (pid < 0) return finished;
  finished.code = WaitForExit(pid, seconds);
  finished.output = ReadFile(outputFile);
  finished.errors = ReadFile(errorFile);
  return finished;
}

}  // namespace e2e
