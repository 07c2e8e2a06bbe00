// Starting other programs. A program is always started with an argument vector, never
// through a shell: no text handed over here (an address, a file name, something the user
// typed or pasted) can become a command of its own.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ProcessOptions {
  // Windows-1252 directory the program starts in; empty: the current directory.
  std::string workingDirectory;
  // Standard input, output and error go to /dev/null and the program gets a session of its
  // own, so it neither draws into our terminal nor ends with it. Such a process is reaped by
  // the next StartProcess or ReapDetachedProcesses.
  bool detached = true;
};

// Starts program with arguments as argv[1], argv[2], ... All texts are Windows-1252 and go
// to the program in UTF-8, each argument exactly as given (blanks, quotes, ";", "$(...)" and
// a leading "-" included). A program name without "/" or "\" is looked for in PATH; one
// with a separator is a path (the "c:\tesmar\" mapping and case-insensitive lookup apply).
// Returns the process id, or 0 when the program could not be started (not found, not
// executable, the working directory missing).
int StartProcess(std::string_view program, const std::vector<std::string>& arguments,
                 const ProcessOptions& options = {});

// Collects detached processes that have ended (no zombies left behind). Never waits.
void ReapDetachedProcesses();

// Why the latest StartProcess gave 0: the errno value of the failure (ENOENT: no such program
// or directory, EACCES: not executable, ...). 0 after a start that worked.
int LastStartError();

// True while a process that StartProcess started, detached or not, is still running. An ended
// one is collected here; an id that is not (or no longer) ours gives false.
bool ProcessRunning(int pid);

// The exit code of a process StartProcess started, once ProcessRunning or
// ReapDetachedProcesses has seen it end (128 + the signal's number when a signal ended it);
// -1 when that is not known.
int ProcessExitCode(int pid);

// Full path of the executable that StartProcess would start for program (Windows-1252 text,
// as program is): a name without "/" or "\" searched in PATH, a path mapped as StartProcess
// maps it. Empty when there is no executable regular file there.
std::string FindExecutable(std::string_view program);

// Runs a helper program (argument vector, no shell) with standard input and error on
// /dev/null and returns what it wrote to standard output (at most maxBytes) when it has ended
// with status 0. nullopt when it could not be started, failed, or had not ended after
// timeoutMs (it is then killed). Arguments and output are native (UTF-8) text. Blocks: for
// short queries of the desktop's helpers only.
std::optional<std::string> ReadProgramOutput(const std::string& program, const std::vector<std::string>& arguments,
                                             int timeoutMs, size_t maxBytes = 65536);

}  // namespace platform
