// A helper program that talks with us over two pipes of its own (a browser engine's DevTools
// pipe: it reads our messages on its descriptor 3 and writes its answers on descriptor 4).
// Such a helper lives in a process group of its own, so that it and every process it starts
// end together, and it is killed when we die, however we die.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct PipedProcess {
  int pid = 0;      // 0: not running
  int toChild = -1;    // we write here; the child reads it as descriptor 3
  int fromChild = -1;  // we read here; the child writes it as descriptor 4
};

// Starts program (a native UTF-8 path) with its arguments (native text), standard input,
// output and error on /dev/null, descriptors 3 and 4 as above and no other of ours. The
// pipes are close-on-exec on our side. pid 0 when it could not be started.
PipedProcess StartPipedProcess(const std::string& program, const std::vector<std::string>& arguments);

// Writes all of bytes to the child within timeoutMs; false when it could not (it has ended,
// or is stuck).
bool WriteToChild(const PipedProcess& child, std::string_view bytes, int timeoutMs);
// Waits at most timeoutMs for the child's output and appends what has come to buffer.
// 1: something came, 0: nothing yet, -1: the child closed its end (it ended).
int ReadFromChild(const PipedProcess& child, std::string& buffer, int timeoutMs);

// Ends the child: closes the pipes, gives it graceMs to end by itself, then kills its whole
// process group and collects it. The child is reset to not running.
void EndPipedProcess(PipedProcess& child, int graceMs);

// True when we run as root (a browser engine's sandbox cannot start then).
bool RunningAsRoot();
// A directory of this process's own for a helper's files, that outlives nothing: under the
// user's runtime directory ($XDG_RUNTIME_DIR/<area>, else <temporary directory>/<area>-<uid>,
// made only we can enter), named prefix, our process id, "-" and a unique part. A process
// killed outright cannot remove its own; RemoveDirectoriesOfEndedProcesses, at the next
// start, removes those whose process is gone. Empty when it could not be made.
std::string MakeProcessDirectory(const std::string& area, const std::string& prefix);
// Removes the directories of area named prefix + a process id + "-..." whose process no
// longer runs; the number removed.
int RemoveDirectoriesOfEndedProcesses(const std::string& area, const std::string& prefix);

}  // namespace platform
