// The user's guide as a blind reader opens it: navelo in a real terminal (tmux) on the built
// guia.html counts every heading of the Markdown source, and H and Shift+H move from heading
// to heading, each heard with its level and text.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "console/console_fixture.h"
#include "net/local_server.h"
#include "platform/text_encoding.h"
#include "support/audio_tap.h"
#include "support/e2e_support.h"
#include "support/spoken_here.h"
#include "support/tmux_session.h"

namespace {

using e2e::Quote;

struct Heading {
  int level;
  std::string text;  // program text (Windows-1252), as navelo says it
};

// The ATX headings of the Markdown source, outside code blocks (indented by four blanks).
std::vector<Heading> HeadingsOf(const std::string& markdown) {
  std::vector<Heading> headings;
  for (const std::string& line : e2e::Lines(markdown)) {
    const size_t level = line.find_first_not_of('#');
    if (level == 0 || level > 6 || level == std::string::npos || line[level] != ' ') continue;
    headings.push_back({static_cast<int>(level), platform::Utf8ToCp1252(line.substr(level + 1))});
  }
  return headings;
}

std::string Spoken(const Heading& heading) {
  return "T\xEDtulo n\xEDvel " + std::to_string(heading.level) + ", " + heading.text;
}

TEST(Guide, OpensInNaveloWithItsHeadingsToJumpBy) {
  if (!std::filesystem::exists(KALIMO_DATA "/orevatts/br4")) GTEST_SKIP() << "no built diphone database";
  const std::vector<Heading> headings = HeadingsOf(e2e::ReadFile(KALIMO_GUIDE_SOURCE));
  ASSERT_GE(headings.size(), 8u);
  ASSERT_EQ(headings.front().level, 1) << "the guide opens with its title";

  testing_support::ScratchDir scratch;
  const std::string root = scratch.path();
  std::filesystem::create_directories(root + "/config/kalimo");
  std::filesystem::create_directories(root + "/start");
  // The Portuguese voice: what it makes of a text does not depend on what it said before, as
  // the own voice's noise does, so each heading is known wherever the reading jumped from.
  std::ofstream(root + "/config/kalimo/KALIMO.INI")
      << e2e::TerminalSettings(testserver::UnusedPort(), "[TRADUTOR]\nSAPI=S\n[SERVFALA]\nTIPOSAPI=3\n");
  const std::string audioFile = root + "/audio.raw";
  e2e::AudioTap tap(audioFile);
  e2e::TmuxSession tmux("kalimo-guide");
  ASSERT_TRUE(tmux.Start("cd " + Quote(root + "/start") + "; env XDG_CONFIG_HOME=" + Quote(root + "/config") +
                         " SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + Quote(audioFile) + " " + Quote(NAVELO_PROGRAM) +
                         " " + Quote(KALIMO_DOCS "/guia.html") + " 2>" + Quote(root + "/stderr") + "; sleep 60"));
  ASSERT_TRUE(tmux.WaitFor(" Guia do Tavirel", 1, 15)) << e2e::ReadFile(root + "/stderr");
  // Every heading of the source is a heading of the page.
  EXPECT_TRUE(tmux.WaitFor("t\xC3\xADtulos: " + std::to_string(headings.size()) + " ", 25, 10));
  size_t at = e2e::WaitToHear(tap, root, "Guia do Tavirel", 0);
  ASSERT_NE(at, std::string::npos);

  // From the top, H goes to each heading after the title in turn; Shift+H comes back.
  const size_t forward = std::min<size_t>(headings.size() - 1, 6);
  for (size_t n = 1; n <= forward; ++n) {
    SCOPED_TRACE(headings[n].text);
    tmux.Keys("h");
    at = e2e::WaitToHear(tap, root, Spoken(headings[n]), at);
    ASSERT_NE(at, std::string::npos);
  }
  tmux.Keys("H");
  at = e2e::WaitToHear(tap, root, Spoken(headings[forward - 1]), at);
  ASSERT_NE(at, std::string::npos);
  // From the end, Shift+H reaches the last heading.
  tmux.Keys("C-End");
  ASSERT_TRUE(tmux.WaitFor(" 100%", 25, 10));
  tmux.Keys("H");
  at = e2e::WaitToHear(tap, root, Spoken(headings.back()), at);
  ASSERT_NE(at, std::string::npos) << tmux.Screen();
  tmux.Keys("Escape");
}

// The plain-text guide, as a screen reader or a braille display meets it: no Markdown marks to
// be read out as symbols, every heading a line of its own, the commands as they are typed.
TEST(Guide, ThePlainTextVersionHoldsNoMarkupSymbols) {
  const std::string text = e2e::ReadFile(KALIMO_DOCS "/guia.txt");
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.find("**"), std::string::npos);
  EXPECT_EQ(text.find('`'), std::string::npos);
  const std::vector<std::string> lines = e2e::Lines(text);
  for (const std::string& line : lines) EXPECT_FALSE(line.starts_with("#")) << line;
  for (const Heading& heading : HeadingsOf(e2e::ReadFile(KALIMO_GUIDE_SOURCE))) {
    const std::string utf8 = platform::Cp1252ToUtf8(heading.text);
    std::string plain;
    for (size_t i = 0; i < utf8.size(); ++i) {
      if (utf8[i] == '`') continue;
      if (utf8.compare(i, 2, "**") == 0) {
        ++i;
        continue;
      }
      plain += utf8[i];
    }
    EXPECT_NE(std::find(lines.begin(), lines.end(), plain), lines.end()) << plain;
  }
  EXPECT_NE(std::find(lines.begin(), lines.end(), "    navelo /usr/share/doc/tavirel/guia.html"), lines.end());
}

}  // namespace
