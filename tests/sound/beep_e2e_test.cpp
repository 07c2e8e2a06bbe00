// End to end: the program in a real terminal (tmux), its sound on SDL's "disk" driver. A
// search whose server does not answer ends its page with the beep, which must arrive, sample
// for sample, in the file the driver writes: sound really leaves the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "console/console_fixture.h"
#include "net/local_server.h"
#include "support/audio_tap.h"
#include "support/e2e_support.h"
#include "support/tmux_session.h"

namespace {

// The beep's samples: 128 112 96 80 64 80 96 112, 64 times, the last sample 128.
std::string BeepSamples() {
  std::string beep;
  for (int i = 0; i < 64; ++i) beep += "\x80\x70\x60\x50\x40\x50\x60\x70";
  beep.back() = '\x80';
  return beep;
}

class BeepEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // The smallest voice database the synthesizer accepts: no units, our rules.
    const std::string units = scratch_.path() + "/difones";
    std::filesystem::create_directories(units);
    std::ofstream(units + "/TESTE.IND").flush();
    std::ofstream(units + "/TESTE.DIF").flush();
    std::filesystem::copy_file(KALIMO_SOURCE_DIR "/data/regras.rgr", units + "/regras.rgr");
    std::filesystem::copy_file(KALIMO_SOURCE_DIR "/data/portug.exc", units + "/portug.exc");
    std::string ini = "[VIDEO]\nTERMINAL=S\n[TAVIREL]\nSERVICO=GOOGLE\nSERVIDOR=127.0.0.1\nPORTA=" +
                      std::to_string(testserver::UnusedPort()) + "\n[TRADUTOR]\nDIRDIFONES=" + units +
                      "\n[SINTETIZADOR]\n";
    for (int speed = 1; speed <= 5; ++speed) ini += "DIFONES" + std::to_string(speed) + "=TESTE\n";
    scratch_.Write("config/kalimo/KALIMO.INI", ini);
    audioFile_ = scratch_.path() + "/audio.raw";
  }

  testing_support::ScratchDir scratch_;
  e2e::TmuxSession tmux_{"kalimo-sound"};
  std::string audioFile_;
};

TEST_F(BeepEndToEnd, TheBeepAfterASearchPageReachesTheSoundDevice) {
  const std::string exitFile = scratch_.path() + "/exit-code";
  // The driver's file starts afresh whenever the stream is opened again, so it is followed
  // while the dialogue goes on.
  e2e::AudioTap tap(audioFile_);
  ASSERT_TRUE(tmux_.Start(e2e::RunWithDiskAudio(TAVIREL_PROGRAM, scratch_.path(), audioFile_, exitFile)));

  ASSERT_TRUE(tmux_.WaitFor("deseja buscar?"));
  tmux_.Keys("teste Enter");
  ASSERT_TRUE(tmux_.WaitFor("Brasil?"));
  tmux_.Keys("n");
  ASSERT_TRUE(tmux_.WaitFor("de 1 a 4?"));
  tmux_.Keys("1 Enter");

  const bool heard = tap.WaitFor(BeepSamples(), 0, 20) != std::string::npos;
  EXPECT_TRUE(heard) << "the beep's 512 samples in the device's output";

  ASSERT_TRUE(tmux_.WaitFor("Mais buscas (s/n)?"));
  tmux_.Keys("n");
  EXPECT_EQ(e2e::WaitForWrittenLine(exitFile, 20), "0\n");
}

}  // namespace
