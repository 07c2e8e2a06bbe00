// Starting other programs. A program is always started with an argument vector, never
// through a shell: no text handed over here (an address, a file name, something the user
// typed or pasted) can become a command of its own.
#pragma once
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

}  // namespace platform
