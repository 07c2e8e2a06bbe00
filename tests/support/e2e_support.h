// Small helpers of the end-to-end tests: shell commands, files, waiting with a deadline.
#pragma once
#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace e2e {

// Runs a command through the shell and returns its standard output.
std::string Shell(const std::string& command);
// text in single quotes for the shell, whatever it holds.
std::string Quote(const std::string& text);
// The whole file, bytes as they are ("" when it cannot be read).
std::string ReadFile(const std::string& path);
// The lines of text, without their line ends.
std::vector<std::string> Lines(const std::string& text);
// text without the line ends at its end.
std::string TrimLineEnds(std::string text);
void Sleep(int milliseconds);

// Asks done every pollMilliseconds until it holds or seconds have passed; true when it held.
bool WaitUntil(const std::function<bool()>& done, int seconds, int pollMilliseconds = 50);
// The file's text once it holds at least one whole line (a shell's `echo ... > file` has
// ended); "" when none came in time.
std::string WaitForWrittenLine(const std::string& path, int seconds);

// The samples of a canonical wave file (the 44-byte header left out; "" without samples).
std::string WaveSamples(const std::string& path);
// The samples of a recording in the built speech data, named as below som/ without ".wav"
// ("letras/_97" is the letter a).
std::string DataRecording(const std::string& relative);
// The start of a recording by which it is known in what was heard: at most `most` samples,
// never the last one, which the player may set to silence.
std::string KnownStretch(const std::string& samples, size_t most);

// Settings for the program in a terminal: the terminal console, the original search service
// at 127.0.0.1:port, the lines in more added to the program's own section, speech samples
// never cut short.
std::string TerminalSettings(int port, const std::string& more = "");
// The shell line that runs program with the settings under dir/config and its sound on SDL's
// disk driver into audioFile; its error output goes to dir/stderr, its exit code as a line to
// exitFile, and then the pane stays open for a minute.
std::string RunWithDiskAudio(const std::string& program, const std::string& dir, const std::string& audioFile,
                             const std::string& exitFile);

// Starts argv[0] (looked up in PATH) with the caller's environment less the variables in unset
// and with env added, in directory (unless empty), standard input from /dev/null, standard
// output and error to outputFile. The process id, or -1 when it could not be started.
pid_t Spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            const std::string& outputFile, const std::string& directory = "",
            const std::vector<std::string>& unset = {"WAYLAND_DISPLAY"});
// The exit code (128 + the signal's number when a signal ended it), or -1 when the process has
// not ended in time: it is killed then, by its id, and reaped.
int WaitForExit(pid_t pid, int seconds);

// What a program run to its end left: its exit code (as WaitForExit gives it) and what it
// wrote on standard output and on standard error.
struct Finished {
  int code = -1;
  std::string output;
  std::string errors;
};
// Runs argv as a program started by another would be: no terminal (standard input from
// /dev/null, output and errors to files under scratchDir) and no display (DISPLAY and
// WAYLAND_DISPLAY unset), with env added; waits for its end.
Finished RunWithoutTerminal(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                            const std::string& scratchDir, int seconds = 30);

}  // namespace e2e
