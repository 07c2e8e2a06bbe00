// End to end: answering the program's questions in a real terminal (tmux) with spoken echo,
// the sound taken from SDL's disk driver. Every typed key is heard in the chosen voice (the
// Portuguese voice of the installed defaults, as this process's speech makes it), after the
// key and in typing order.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "console/console_fixture.h"
#include "net/local_server.h"
#include "support/audio_tap.h"
#include "support/e2e_support.h"
#include "support/spoken_here.h"
#include "support/tmux_session.h"

namespace {

class EditorEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(KALIMO_DATA "/som/difones")) GTEST_SKIP() << "no built speech data";
    audioFile_ = scratch_.path() + "/audio.raw";
    exitFile_ = scratch_.path() + "/exit-code";
    // The terminal console, a search that fails at once (nothing listens on its port), and no
    // message recordings, so that the prompts are spoken by the synthesizer and the letters
    // stand out.
    std::filesystem::create_directories(scratch_.path() + "/sem-gravacoes");
    const std::string noRecordings = "TAVIRELDIR=" + scratch_.path() + "/sem-gravacoes\n";
    scratch_.Write("config/kalimo/KALIMO.INI", e2e::TerminalSettings(testserver::UnusedPort(), noRecordings));
    tap_ = std::make_unique<e2e::AudioTap>(audioFile_);
    ASSERT_TRUE(tmux_.Start(e2e::RunWithDiskAudio(TAVIREL_PROGRAM, scratch_.path(), audioFile_, exitFile_)));
  }
  void TearDown() override { tap_.reset(); }

  // Waits until the voice's sound of a letter is heard after position from.
  ::testing::AssertionResult LetterHeard(char letter, size_t from) {
    if (e2e::WaitToHear(*tap_, scratch_.path(), std::string(1, letter), from, 20) == std::string::npos) {
      return ::testing::AssertionFailure() << letter << " was not heard";
    }
    return ::testing::AssertionSuccess();
  }
  // The terminal's cursor as "row column", both counted from 1.
  std::string Cursor() {
    const std::string xy = e2e::TrimLineEnds(tmux_.Tmux("display -p -t main '#{cursor_y} #{cursor_x}'"));
    const size_t blank = xy.find(' ');
    if (blank == std::string::npos) return xy;
    return std::to_string(std::stoi(xy.substr(0, blank)) + 1) + " " + std::to_string(std::stoi(xy.substr(blank + 1)) + 1);
  }

  // Types one key and waits until its letter is heard after everything heard so far (the
  // next key would cut it short).
  void TypeHeard(char key) {
    const size_t from = tap_->Size();
    tmux_.Keys(std::string("-l ") + key);
    EXPECT_TRUE(LetterHeard(key, from)) << "the echo of " << key;
  }

  testing_support::ScratchDir scratch_;
  e2e::TmuxSession tmux_{"kalimo-editor"};
  std::string audioFile_;
  std::string exitFile_;
  std::unique_ptr<e2e::AudioTap> tap_;
};

TEST_F(EditorEndToEnd, AnswersAreTypedWithSpokenEcho) {
  ASSERT_TRUE(tmux_.WaitFor("deseja buscar?"));
  // A query typed and given up with Esc: erased, and straight to the closing question.
  for (char key : std::string("gato")) TypeHeard(key);
  EXPECT_EQ(tmux_.Row(5), "gato");
  tmux_.Keys("Escape");
  ASSERT_TRUE(tmux_.WaitFor("Mais buscas (s/n)?"));
  EXPECT_EQ(tmux_.Screen().find("gato"), std::string::npos) << tmux_.Screen();
  TypeHeard('s');
  ASSERT_TRUE(tmux_.WaitFor("deseja buscar?"));

  for (char key : std::string("casa")) TypeHeard(key);
  tmux_.Keys("Enter");
  ASSERT_TRUE(tmux_.WaitFor("Brasil?"));
  TypeHeard('n');
  ASSERT_TRUE(tmux_.WaitFor("de 1 a 4?"));
  TypeHeard('2');
  EXPECT_NE(tmux_.Screen().find("de 1 a 4? 2"), std::string::npos) << tmux_.Screen();
  tmux_.Keys("Enter");
  // Nothing listens: the failure is told, then the closing question (on row 2, where the
  // first one still stands until the screen is cleared), answered with n.
  ASSERT_TRUE(tmux_.WaitFor("N\xC3\xA3o consegui me conectar ao Google: o servidor n\xC3\xA3o respondeu."));
  ASSERT_TRUE(e2e::WaitUntil([this] { return tmux_.Row(2) == "Mais buscas (s/n)?"; }, 30)) << tmux_.Screen();
  TypeHeard('n');
  EXPECT_EQ(e2e::WaitForWrittenLine(exitFile_, 30), "0\n");
}

// The screen review from the query field: Ctrl+R (the terminal's review key), PgUp to the
// greeting row, Right speaks its letters one by one, Esc goes back to the field as it was.
TEST_F(EditorEndToEnd, ReviewReadsTheGreetingAndReturnsToTheQuery) {
  ASSERT_TRUE(tmux_.WaitFor("deseja buscar?"));
  for (char key : std::string("gato")) TypeHeard(key);
  ASSERT_EQ(Cursor(), "5 5");
  tmux_.Keys("C-r");
  tmux_.Keys("PageUp");
  ASSERT_TRUE(e2e::WaitUntil([&] { return Cursor() == "1 1"; }, 10)) << Cursor();
  size_t from = tap_->Size();
  tmux_.Keys("Right");
  EXPECT_TRUE(LetterHeard('A', from));
  from = tap_->Size();
  tmux_.Keys("Right");
  EXPECT_TRUE(LetterHeard('c', from));
  EXPECT_EQ(Cursor(), "1 3");
  tmux_.Keys("Escape");
  ASSERT_TRUE(e2e::WaitUntil([&] { return Cursor() == "5 5"; }, 10)) << Cursor();
  EXPECT_EQ(tmux_.Row(5), "gato");
  TypeHeard('s');
  EXPECT_EQ(tmux_.Row(5), "gatos");
  tmux_.Keys("Enter");
  ASSERT_TRUE(tmux_.WaitFor("Brasil?"));
  TypeHeard('n');
  ASSERT_TRUE(tmux_.WaitFor("de 1 a 4?"));
  TypeHeard('1');
  tmux_.Keys("Enter");
  ASSERT_TRUE(tmux_.WaitFor("Mais buscas (s/n)?"));
  TypeHeard('n');
  EXPECT_EQ(e2e::WaitForWrittenLine(exitFile_, 30), "0\n");
}

}  // namespace
