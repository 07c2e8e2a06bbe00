// tavirel's command line, as a script or another program meets it: --help and --version
// answered on standard output in UTF-8 with exit code 0, an unknown option or an argument
// said on standard error with exit code 2, and none of them opening the console or the sound
// device: without a terminal or a display they still answer, and in a real terminal the
// screen is not taken over.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/console_fixture.h"
#include "support/e2e_support.h"
#include "support/tmux_session.h"

namespace {

using e2e::Quote;

struct CommandLineCase {
  std::vector<std::string> arguments;
  int code;
  std::vector<std::string> output;  // pieces standard output must hold (UTF-8)
  std::vector<std::string> errors;  // pieces standard error must hold
};

TEST(CommandLine, AnswersWithoutATerminalADisplayOrASound) {
  const std::string version = KALIMO_VERSION;
  const std::vector<std::string> usage = {"Uso: tavirel [OP\xC3\x87\xC3\x83O]", "  -h, --help ", "      --version ",
                                          "KALIMO.INI", "man tavirel"};
  const std::vector<CommandLineCase> cases = {
      {{"--help"}, 0, usage, {}},
      {{"-h"}, 0, usage, {}},
      {{"--version"}, 0, {"tavirel " + version + "\n"}, {}},
      // The first argument decides.
      {{"--version", "--help"}, 0, {"tavirel " + version + "\n"}, {}},
      {{"--ajuda"}, 2, {}, {"tavirel: op\xC3\xA7\xC3\xA3o desconhecida: --ajuda\n", "tavirel --help"}},
      {{"-x", "--help"}, 2, {}, {"op\xC3\xA7\xC3\xA3o desconhecida: -x\n"}},
      {{"gatos"}, 2, {}, {"tavirel: argumento inesperado: gatos\n", "tavirel --help"}},
      // The argument is said back as it came, whatever its bytes.
      {{"--cora\xC3\xA7\xC3\xA3o"}, 2, {}, {"desconhecida: --cora\xC3\xA7\xC3\xA3o\n"}},
  };
  for (const CommandLineCase& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += " " + a;
    SCOPED_TRACE("tavirel" + shown);
    testing_support::ScratchDir scratch;
    const std::string audioFile = scratch.path() + "/audio.raw";
    std::vector<std::string> argv = {TAVIREL_PROGRAM};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const e2e::Finished run = e2e::RunWithoutTerminal(
        argv, {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", audioFile}, {"XDG_STATE_HOME", scratch.path()}},
        scratch.path());
    EXPECT_EQ(run.code, c.code) << run.output << run.errors;
    for (const std::string& piece : c.output) EXPECT_NE(run.output.find(piece), std::string::npos) << run.output;
    for (const std::string& piece : c.errors) EXPECT_NE(run.errors.find(piece), std::string::npos) << run.errors;
    if (c.output.empty()) {
      EXPECT_EQ(run.output, "");
    }
    if (c.errors.empty()) {
      EXPECT_EQ(run.errors, "");
    }
    EXPECT_FALSE(std::filesystem::exists(audioFile)) << "the sound device was opened";
  }
}

TEST(CommandLine, AnOutputThatCannotBeWrittenIsAnError) {
  testing_support::ScratchDir scratch;
  const std::string result = e2e::Shell(Quote(TAVIREL_PROGRAM) + " --help < /dev/null > /dev/full 2> " +
                                        Quote(scratch.path() + "/stderr") + "; echo $?");
  EXPECT_EQ(result, "1\n");
  EXPECT_NE(e2e::ReadFile(scratch.path() + "/stderr").find("tavirel: n\xC3\xA3o consegui escrever"), std::string::npos);
}

TEST(CommandLine, HelpInATerminalLeavesTheTerminalToTheShell) {
  testing_support::ScratchDir scratch;
  const std::string audioFile = scratch.path() + "/audio.raw";
  e2e::TmuxSession tmux("kalimo-command-line");
  ASSERT_TRUE(tmux.Start("env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + Quote(audioFile) +
                         " " + Quote(TAVIREL_PROGRAM) + " --help; echo \"fim: $?\"; sleep 60"));
  ASSERT_TRUE(tmux.WaitFor("fim: 0"));
  const std::string screen = tmux.Screen();
  EXPECT_NE(screen.find("Uso: tavirel [OP\xC3\x87\xC3\x83O]"), std::string::npos) << screen;
  EXPECT_NE(screen.find("  -h, --help     mostra esta ajuda e sai"), std::string::npos) << screen;
  EXPECT_FALSE(std::filesystem::exists(audioFile)) << "the sound device was opened";
}

}  // namespace
