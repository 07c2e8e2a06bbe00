// End to end: the program in a real terminal (tmux) speaking through the Portuguese voice, its
// sound on SDL's disk driver. Without message recordings every prompt is synthesized; the
// prompts must be heard as the 16-bit sound our renderer makes of them, the same samples this
// process's Portuguese voice makes of the same text, which the own diphone voice (8-bit,
// 11025 Hz) could never give. With the installed defaults alone the voice speaks too, and the
// recorded messages are its own sound, so a question and the title after it sound alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "console/console_fixture.h"
#include "net/local_server.h"
#include "platform/audio_capture.h"
#include "support/audio_tap.h"
#include "support/e2e_support.h"
#include "support/spoken_here.h"
#include "support/tmux_session.h"

namespace {

class PortugueseVoiceEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(KALIMO_DATA "/orevatts/br4")) GTEST_SKIP() << "no built diphone database";
    std::filesystem::create_directories(scratch_.path() + "/sem-gravacoes");
    std::filesystem::create_directories(scratch_.path() + "/start");
    audioFile_ = scratch_.path() + "/audio.raw";
    exitFile_ = scratch_.path() + "/exit-code";
  }
  void TearDown() override { tap_.reset(); }

  testing_support::ScratchDir scratch_;
  e2e::TmuxSession tmux_{"kalimo-ptvoice"};
  std::string audioFile_;
  std::string exitFile_;
  std::unique_ptr<e2e::AudioTap> tap_;
};

TEST_F(PortugueseVoiceEndToEnd, TheDialogueIsSpokenByOurRenderer) {
  const std::string more = "TAVIRELDIR=" + scratch_.path() + "/sem-gravacoes\n[TRADUTOR]\nSAPI=S\n[SERVFALA]\nTIPOSAPI=3\n";
  scratch_.Write("config/kalimo/KALIMO.INI", e2e::TerminalSettings(testserver::UnusedPort(), more));

  // What the Portuguese voice makes of the question in this process, with the same settings:
  // 16-bit samples at 16000 Hz, so not the own diphone voice.
  const std::string question = "Google - o que voc\xEA deseja buscar? ";
  ASSERT_GT(e2e::SpokenHere(scratch_.path(), question).size(), 2000u);
  const auto& blocks = platform::CapturedAudio().blocks;
  ASSERT_FALSE(blocks.empty());
  EXPECT_EQ(blocks.front().format.samplesPerSecond, 16000u);
  EXPECT_EQ(blocks.front().format.bitsPerSample, 16);

  tap_ = std::make_unique<e2e::AudioTap>(audioFile_);
  ASSERT_TRUE(tmux_.Start(e2e::RunWithDiskAudio(TAVIREL_PROGRAM, scratch_.path(), audioFile_, exitFile_)));
  ASSERT_TRUE(tmux_.WaitFor("deseja buscar?", 0, 60));
  e2e::WaitToHear(*tap_, scratch_.path(), question, 0, 60);

  const struct {
    const char* keys;
    const char* shown;
  } steps[] = {{"teste Enter", "Brasil?"}, {"n", "de 1 a 4?"}, {"1 Enter", "Mais buscas (s/n)?"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.shown);
    tmux_.Keys(step.keys);
    ASSERT_TRUE(tmux_.WaitFor(step.shown, 0, 60));
  }
  // The last question, heard as the Portuguese voice says it.
  e2e::WaitToHear(*tap_, scratch_.path(), "Mais buscas (s/n)? ", 0, 60);
  tmux_.Keys("n");
  EXPECT_EQ(e2e::WaitForWrittenLine(exitFile_, 60), "0\n");
}

// One result page of the original service, as the stand-in server sends it.
std::string OneResultPage(const std::string& title) {
  return "HTTP/1.0 200 OK\r\nContent-Type: text/javascript\r\n\r\nresponse({\"responseData\": {\"results\":["
         "{\"GsearchResultClass\":\"GwebSearch\",\"url\":\"http://tempo.com.br/\",\"title\":\"" +
         title + "\",\"content\":\"Resumo\"}]}, \"responseDetails\": null, \"responseStatus\": 200});";
}

TEST_F(PortugueseVoiceEndToEnd, WithTheInstalledDefaultsMessagesAndTitlesHaveOneVoice) {
  if (e2e::DataRecording("tavirel/QBINIC").empty()) GTEST_SKIP() << "the message recordings are not built";
  testserver::LocalServer server;
  server.QueueBytes(OneResultPage("Previs\u00e3o do tempo para S\u00e3o Paulo"));
  // The user's file says nothing of speech: the installed defaults choose the voice.
  scratch_.Write("config/kalimo/KALIMO.INI", e2e::TerminalSettings(server.Port()));

  // The greeting's recording is the sound this process's voice makes of the recording's text.
  const std::string greeting = "Acesso r\xE1pido ao Google, vers\xE3o";
  const std::string spoken = e2e::SpokenHere(scratch_.path(), greeting);
  ASSERT_GT(spoken.size(), 8000u);
  const auto& blocks = platform::CapturedAudio().blocks;
  ASSERT_FALSE(blocks.empty());
  EXPECT_EQ(blocks.front().format.samplesPerSecond, 16000u);
  EXPECT_EQ(blocks.front().format.bitsPerSample, 16);
  EXPECT_NE(e2e::DataRecording("tavirel/QBINIC").find(spoken.substr(spoken.size() / 4, 4000)), std::string::npos)
      << "the recorded greeting is not the Portuguese voice's";

  tap_ = std::make_unique<e2e::AudioTap>(audioFile_);
  ASSERT_TRUE(tmux_.Start(e2e::RunWithDiskAudio(TAVIREL_PROGRAM, scratch_.path(), audioFile_, exitFile_)));
  ASSERT_TRUE(tmux_.WaitFor("deseja buscar?", 0, 60));
  // The recorded greeting, then the version read live by the same voice.
  size_t at = e2e::WaitToHear(*tap_, scratch_.path(), greeting, 0, 60);
  ASSERT_NE(at, std::string::npos);
  at = e2e::WaitToHear(*tap_, scratch_.path(), "1.0", at, 30);
  ASSERT_NE(at, std::string::npos);

  tmux_.Keys("tempo Enter");
  ASSERT_TRUE(tmux_.WaitFor("Brasil?", 0, 60));
  tmux_.Keys("n");
  ASSERT_TRUE(tmux_.WaitFor("de 1 a 4?", 0, 60));
  tmux_.Keys("1 Enter");
  // The title, read by the voice when the menu shows it.
  ASSERT_TRUE(tmux_.WaitFor("Paulo", 0, 60));
  at = e2e::WaitToHear(*tap_, scratch_.path(), "Previs\xE3o do tempo para S\xE3o Paulo", at, 60);
  ASSERT_NE(at, std::string::npos);
  tmux_.Keys("Escape");
  ASSERT_TRUE(tmux_.WaitFor("Mais buscas (s/n)?", 0, 60));
  // The closing question from its recording: the voice's sound of the recording's text.
  e2e::WaitToHear(*tap_, scratch_.path(), "Mais buscas? \xE9sse ou \xEAne.", at, 60);
  tmux_.Keys("n");
  EXPECT_EQ(e2e::WaitForWrittenLine(exitFile_, 60), "0\n");
}

}  // namespace
