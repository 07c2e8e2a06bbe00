// End to end: the program with the built speech data, in a real terminal (tmux), its sound
// on SDL's "disk" driver, with the own diphone voice chosen (SAPI=N). Every prompt of a search
// must be heard: from its recording when the message recordings are there (sample for sample,
// the greeting from QBINIC.wav), and spoken by the program's own synthesizer when they are not.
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

// Samples that are clearly not silence (128 is the 8-bit zero line).
size_t SoundingSamples(const std::string& samples, size_t from, size_t to) {
  size_t n = 0;
  for (size_t i = from; i < to && i < samples.size(); ++i) {
    const int s = static_cast<unsigned char>(samples[i]);
    n += (s > 128 + 8 || s < 128 - 8) ? 1 : 0;
  }
  return n;
}

class PromptsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(KALIMO_DATA "/som/difones")) GTEST_SKIP() << "no built speech data";
    audioFile_ = scratch_.path() + "/audio.raw";
    exitFile_ = scratch_.path() + "/exit-code";
  }
  void TearDown() override { tap_.reset(); }

  // Starts the program with the installed defaults under a settings file of our own: the
  // terminal console, a search server that does not answer, the own voice, sound samples left
  // unchanged.
  void StartProgram(const std::string& moreSettings) {
    scratch_.Write("config/kalimo/KALIMO.INI",
                   e2e::TerminalSettings(testserver::UnusedPort(), moreSettings + "[TRADUTOR]\nSAPI=N\n"));
    tap_ = std::make_unique<e2e::AudioTap>(audioFile_);
    ASSERT_TRUE(tmux_.Start(e2e::RunWithDiskAudio(TAVIREL_PROGRAM, scratch_.path(), audioFile_, exitFile_)));
  }

  // Waits until the sound holds the recording after position from; returns where it ends
  // (npos when it never came). The first 8000 samples suffice to know a recording, and the
  // last sample of a piece may have been set to silence by the player.
  size_t WaitForRecording(const std::string& relative, size_t from, int seconds = 20) {
    const std::string samples = e2e::DataRecording(relative);
    EXPECT_GT(samples.size(), 100u) << relative;
    const size_t end = tap_->WaitFor(e2e::KnownStretch(samples, 8000), from, seconds);
    if (end == std::string::npos) {
      ADD_FAILURE() << relative << " was not heard after sample " << from << " (" << tap_->Size() << " heard)";
    }
    return end;
  }

  // Waits until at least count clearly sounding samples follow position from.
  bool WaitForSoundAfter(size_t from, size_t count = 2000, int seconds = 20) {
    return e2e::WaitUntil(
        [&] {
          const std::string heard = tap_->Heard();
          return SoundingSamples(heard, from, heard.size()) >= count;
        },
        seconds, 20);
  }

  std::string ExitCode() { return e2e::WaitForWrittenLine(exitFile_, 30); }

  testing_support::ScratchDir scratch_;
  e2e::TmuxSession tmux_{"kalimo-prompts"};
  std::string audioFile_;
  std::string exitFile_;
  std::unique_ptr<e2e::AudioTap> tap_;
};

TEST_F(PromptsEndToEnd, EveryPromptIsHeardFromItsRecording) {
  if (e2e::DataRecording("tavirel/QBINIC").empty()) GTEST_SKIP() << "the message recordings are not built";
  StartProgram("");
  ASSERT_TRUE(tmux_.WaitFor("deseja buscar?"));
  // The greeting from QBINIC.wav, the version "1.0" read by number, letter and digit, the
  // notice and the question.
  size_t at = WaitForRecording("tavirel/QBINIC", 0);
  for (const char* next : {"letras/_um", "letras/_46", "letras/_zero", "tavirel/QBLIMIT", "tavirel/QBOQUE"}) {
    if (at == std::string::npos) break;
    at = WaitForRecording(next, at);
  }

  tmux_.Keys("teste Enter");
  ASSERT_TRUE(tmux_.WaitFor("Brasil?"));
  WaitForRecording("tavirel/QBBUSBRA", 0);
  tmux_.Keys("n");
  ASSERT_TRUE(tmux_.WaitFor("de 1 a 4?"));
  WaitForRecording("tavirel/QBNIVEL", 0);
  tmux_.Keys("1 Enter");
  ASSERT_TRUE(tmux_.WaitFor("Mais buscas (s/n)?"));
  WaitForRecording("tavirel/QBMAISB", 0);
  tmux_.Keys("n");
  EXPECT_EQ(ExitCode(), "0\n");
  WaitForRecording("tavirel/QBTCHAU", 0);
}

TEST_F(PromptsEndToEnd, WithoutMessageRecordingsEveryPromptIsSpokenByTheSynthesizer) {
  std::filesystem::create_directories(scratch_.path() + "/sem-gravacoes");
  StartProgram("TAVIRELDIR=" + scratch_.path() + "/sem-gravacoes\n");

  // Each prompt is written, then spoken: the sound after one text appears and before the
  // next belongs to the first.
  ASSERT_TRUE(tmux_.WaitFor("Acesso r"));
  const size_t greeting = tap_->Size();
  ASSERT_TRUE(tmux_.WaitFor("Limitado a 100"));
  const size_t notice = tap_->Size();
  EXPECT_GE(SoundingSamples(tap_->Heard(), greeting, notice), 2000u) << "the greeting was spoken";
  ASSERT_TRUE(tmux_.WaitFor("deseja buscar?"));
  const size_t question = tap_->Size();
  EXPECT_GE(SoundingSamples(tap_->Heard(), notice, question), 2000u) << "the notice was spoken";
  EXPECT_TRUE(WaitForSoundAfter(question)) << "the question was spoken";

  const struct {
    const char* keys;
    const char* prompt;
  } steps[] = {{"teste Enter", "Brasil?"}, {"n", "de 1 a 4?"}, {"1 Enter", "Mais buscas (s/n)?"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.prompt);
    tmux_.Keys(step.keys);
    ASSERT_TRUE(tmux_.WaitFor(step.prompt));
    EXPECT_TRUE(WaitForSoundAfter(tap_->Size()));
  }
  const size_t answer = tap_->Size();
  tmux_.Keys("n");
  EXPECT_EQ(ExitCode(), "0\n");
  // The answer is echoed from the letter's recording; the farewell follows it.
  const size_t farewell = WaitForRecording("letras/_110", answer, 5);
  EXPECT_TRUE(farewell != std::string::npos && WaitForSoundAfter(farewell, 2000, 5)) << "the farewell was spoken";
}

}  // namespace
