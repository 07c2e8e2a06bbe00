// The installed program: `cmake --install` into a prefix of the test's own, then bin/tavirel
// started from there in a real terminal (tmux) finds its data under share/kalimo and speaks
// its greeting; the desktop's menu entry, the manual pages and the guide are installed beside
// it, and its usage names the guide.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "console/console_fixture.h"
#include "packaging/installed_program.h"
#include "support/e2e_support.h"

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
  for (const char* page : {"man1/tavirel.1.gz", "man1/navelo.1.gz", "pt_BR/man1/tavirel.1.gz", "pt_BR/man1/navelo.1.gz"}) {
    EXPECT_TRUE(std::filesystem::exists(prefix + "/share/man/" + page)) << page;
  }
  const std::string guide = prefix + "/share/doc/tavirel/guia.html";
  EXPECT_TRUE(std::filesystem::exists(guide));
  const e2e::Finished help = e2e::RunWithoutTerminal({program, "--help"}, {}, scratch.path());
  EXPECT_NE(help.output.find("navelo " + guide + "\n"), std::string::npos) << help.output;

  // Started from elsewhere, with no settings of the build tree in reach.
  install_test::ExpectGreetingHeardAndCleanEnd(program, scratch.path(), "kalimo-install");
}

}  // namespace
