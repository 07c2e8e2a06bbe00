// The installed program: `cmake --install` into a prefix of the test's own, then bin/tavirel
// started from there in a real terminal (tmux) finds its data under share/kalimo and speaks
// its greeting; the desktop's menu entry is installed beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "console/console_fixture.h"
#include "net/local_server.h"
#include "support/audio_tap.h"
#include "support/e2e_support.h"
#include "support/tmux_session.h"

namespace {

using e2e::Quote;
using e2e::ReadFile;

TEST(InstalledTree, StartsFromThePrefixAndSpeaksItsGreeting) {
  if (e2e::DataRecording("tavirel/QBINIC").empty()) GTEST_SKIP() << "the message recordings are not built";
  testing_support::ScratchDir scratch;
  const std::string prefix = scratch.path() + "/prefixo com espa\xC3\xA7o";
  const std::string log = scratch.path() + "/install.log";
  ASSERT_EQ(std::system((Quote(KALIMO_CMAKE) + " --install " + Quote(KALIMO_BUILD_DIR) + " --prefix " +
                         Quote(prefix) + " > " + Quote(log) + " 2>&1")
                            .c_str()),
            0)
      << ReadFile(log);
  const std::string program = prefix + "/bin/tavirel";
  ASSERT_TRUE(std::filesystem::exists(program));
  EXPECT_TRUE(std::filesystem::exists(prefix + "/share/kalimo/KALIMO.INI"));
  const std::string entry = ReadFile(prefix + "/share/applications/tavirel.desktop");
  EXPECT_NE(entry.find("\nExec=tavirel\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nTerminal=false\n"), std::string::npos) << entry;

  // Started from elsewhere, with no settings of the build tree in reach.
  const std::string audioFile = scratch.path() + "/audio.raw";
  const std::string exitFile = scratch.path() + "/exit-code";
  scratch.Write("config/kalimo/KALIMO.INI", e2e::TerminalSettings(testserver::UnusedPort()));
  e2e::AudioTap tap(audioFile);
  e2e::TmuxSession tmux("kalimo-install");
  ASSERT_TRUE(tmux.Start(e2e::RunWithDiskAudio(program, scratch.path(), audioFile, exitFile)));
  ASSERT_TRUE(tmux.WaitFor("deseja buscar?"));
  const std::string greeting = e2e::KnownStretch(e2e::DataRecording("tavirel/QBINIC"), 8000);
  EXPECT_NE(tap.WaitFor(greeting, 0, 20), std::string::npos) << "the greeting was not heard";
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitFor("Mais buscas (s/n)?"));
  tmux.Keys("n");
  EXPECT_EQ(e2e::WaitForWrittenLine(exitFile, 30), "0\n");
}

}  // namespace
