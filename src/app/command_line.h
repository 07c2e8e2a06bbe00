// tavirel's command line. Without arguments the program runs its dialogue; --help and
// --version are answered on standard output and anything else is a usage error. All of it is
// decided before the console starts, so answering never opens a window, takes over the
// terminal or makes a sound.
#pragma once
#include <string>
#include <string_view>

namespace app {

// The version the greeting speaks and --version prints.
constexpr std::string_view kProgramVersion = TAVIREL_VERSION;

enum class CommandLineRequest { kRunDialogue, kShowUsage, kShowVersion, kUsageError };

struct CommandLine {
  CommandLineRequest request = CommandLineRequest::kRunDialogue;
  std::string wrongArgument;  // the first argument not understood, as given (native bytes)
};

// The first argument decides: -h or --help, --version, or a usage error.
CommandLine ReadCommandLine(int argc, const char* const* argv);

// The texts, in Windows-1252 like all program text. The usage names the installed defaults
// and, when it is installed, the user's guide.
std::string UsageText();
std::string VersionText();

// Writes the answer to a request other than kRunDialogue (UTF-8, as the terminal reads it)
// and returns the exit code: 0, 2 for a usage error, 1 when standard output cannot be written.
int AnswerCommandLine(const CommandLine& commandLine);

}  // namespace app
