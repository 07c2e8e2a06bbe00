// End to end: the program in a real terminal (tmux) with an external engine configured. With
// type 4 every prompt is heard as eSpeak NG's 16-bit sound at the audio layer (SDL's disk
// driver), F4 and Ctrl+F4 still work; with type 5 the greeting reaches the test's own
// speech-dispatcher server.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "console/console_fixture.h"
#include "speech/speech_server.h"
#include "net/local_server.h"
#include "support/audio_tap.h"
#include "support/e2e_support.h"
#include "support/tmux_session.h"

namespace {

// Whether bytes from..to sound like 16-bit speech: many samples near the zero line (the
// pauses and zero crossings of speech) and many loud ones. The own voice's 8-bit sound, read
// as 16-bit samples, is neither (its silence is 0x8080).
bool SoundsLikeSixteenBitSpeech(const std::string& bytes, size_t from, size_t to) {
  for (size_t alignment = 0; alignment < 2; ++alignment) {
    size_t quiet = 0, loud = 0;
    for (size_t i = from + alignment; i + 1 < to && i + 1 < bytes.size(); i += 2) {
      const auto sample = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
      if (sample > -200 && sample < 200) ++quiet;
      if (sample > 3000 || sample < -3000) ++loud;
    }
    if (quiet > 2000 && loud > 2000) return true;
  }
  return false;
}

class EnginesEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(KALIMO_DATA "/som/difones")) GTEST_SKIP() << "no built speech data";
    std::filesystem::create_directories(scratch_.path() + "/sem-gravacoes");
    audioFile_ = scratch_.path() + "/audio.raw";
    exitFile_ = scratch_.path() + "/exit-code";
  }
  void TearDown() override { tap_.reset(); }

  // The program without message recordings (so that every prompt is spoken), speaking through
  // the engine of type.
  void StartProgram(int type, const std::string& environment = "") {
    const std::string more = "TAVIRELDIR=" + scratch_.path() + "/sem-gravacoes\n[TRADUTOR]\nSAPI=S\n[SERVFALA]\nTIPOSAPI=" +
                             std::to_string(type) + "\n";
    scratch_.Write("config/kalimo/KALIMO.INI", e2e::TerminalSettings(testserver::UnusedPort(), more));
    tap_ = std::make_unique<e2e::AudioTap>(audioFile_);
    ASSERT_TRUE(tmux_.Start(environment + e2e::RunWithDiskAudio(TAVIREL_PROGRAM, scratch_.path(), audioFile_, exitFile_)));
  }

  // Waits until speech follows position from in what was heard.
  bool WaitForSpeechAfter(size_t from, int seconds = 20) {
    return e2e::WaitUntil(
        [&] {
          const std::string heard = tap_->Heard();
          return SoundsLikeSixteenBitSpeech(heard, from, heard.size());
        },
        seconds, 50);
  }

  std::string ExitCode() { return e2e::WaitForWrittenLine(exitFile_, 30); }

  testing_support::ScratchDir scratch_;
  e2e::TmuxSession tmux_{"kalimo-engines"};
  std::string audioFile_;
  std::string exitFile_;
  std::unique_ptr<e2e::AudioTap> tap_;
};

TEST_F(EnginesEndToEnd, TypeFourSpeaksTheWholeDialogueThroughEspeakAndTheEditorKeysStillWork) {
  StartProgram(4);
  ASSERT_TRUE(tmux_.WaitFor("deseja buscar?"));
  EXPECT_TRUE(WaitForSpeechAfter(0)) << "the greeting, the notice and the question: " << tap_->Size() << " bytes";

  // F4 switches the echo off and says so from its recording.
  const std::string off = e2e::DataRecording("letras/_FALDLG");
  if (!off.empty()) {
    const size_t before = tap_->Size();
    tmux_.Keys("F4");
    EXPECT_NE(tap_->WaitFor(e2e::KnownStretch(off, 4000), before, 10), std::string::npos) << "F4 was heard";
  }
  // Ctrl+F4 and a digit restart speech at speed 2: the engine is opened again.
  tmux_.Keys("C-F4");
  e2e::Sleep(500);
  tmux_.Keys("2");
  e2e::Sleep(500);

  const struct {
    const char* keys;
    const char* prompt;
  } steps[] = {{"teste Enter", "Brasil?"}, {"n", "de 1 a 4?"}, {"1 Enter", "Mais buscas (s/n)?"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.prompt);
    const size_t before = tap_->Size();
    tmux_.Keys(step.keys);
    ASSERT_TRUE(tmux_.WaitFor(step.prompt));
    EXPECT_TRUE(WaitForSpeechAfter(before)) << "spoken by eSpeak NG";
  }
  tmux_.Keys("n");
  EXPECT_EQ(ExitCode(), "0\n");
}

TEST_F(EnginesEndToEnd, TypeFiveHandsTheGreetingToSpeechDispatcher) {
  testing_support::ScratchDir serverDir;
  engine_testing::PrivateSpeechServer server(serverDir.path(), "registro");
  ASSERT_TRUE(server.Start()) << server.Output();
  StartProgram(5, "SPEECHD_ADDRESS=" + e2e::Quote(server.Address()) + " ");
  ASSERT_TRUE(tmux_.WaitFor("deseja buscar?"));
  // The module writes ISO-8859-1: the greeting's "á" is the same byte as in the program.
  EXPECT_TRUE(e2e::WaitUntil(
      [&] {
        const std::string texts = server.RecordedTexts();
        return texts.find("Acesso r\xE1pido ao Google - v.") != std::string::npos &&
               texts.find("Limitado a 100 pesquisas por dia.") != std::string::npos;
      },
      20))
      << server.RecordedTexts();
  tmux_.Keys("Escape");
}

}  // namespace
