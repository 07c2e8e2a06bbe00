// An installed tavirel met as a user meets it: started in a real terminal (tmux) from its own
// directory, away from the build tree's settings, its greeting heard, and ended by answering
// the closing question.
#pragma once
#include <string>

namespace install_test {

// Runs program with settings under dir/config (the original service, which no one answers
// here, in the terminal) and its sound on SDL's disk driver; expects the greeting's recording
// heard, Esc at the query to lead to "Mais buscas (s/n)?", and "n" to end it with exit code 0.
// voiceSettings, when given, are settings lines that choose an external voice: the version
// behind the greeting must then be heard as that voice says it.
void ExpectGreetingHeardAndCleanEnd(const std::string& program, const std::string& dir,
                                    const std::string& sessionName, const std::string& voiceSettings = "");

}  // namespace install_test
