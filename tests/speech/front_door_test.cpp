// The external engines as the program meets them: speech start opens the configured engine,
// every text goes to it whole, the field editor's speed change (speech end, then start at the
// new speed) closes and opens it again, and a failing open leaves the own voice speaking.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "speech/speech_server.h"
#include "platform/headless_backend.h"
#include "platform/spoken_text.h"
#include "speech/engines/espeak_engine.h"
#include "speech/engines/speechd_engine.h"
#include "speech/speech_fixture.h"
#include "support/e2e_support.h"

namespace speech_testing {
namespace {

std::vector<std::string> handed;
void RememberHandedText(std::string_view text) { handed.emplace_back(text); }

class FrontDoorTest : public SpeechTest {
 protected:
  void SetUp() override {
    SpeechTest::SetUp();
    handed.clear();
    speech::engines::SetEspeakHandOverObserver(RememberHandedText);
  }
  void TearDown() override {
    speech::engines::SetEspeakHandOverObserver(nullptr);
    SpeechTest::TearDown();
  }
  // The speed change of the field editor (Ctrl+F4 and a digit).
  void ChangeSpeed(int speed) {
    speech::SpeechEnd();
    speech::SpeechStart(speed, messagesDir_);
  }
};

TEST_F(FrontDoorTest, TypeFourSpeaksEveryTextWholeThroughEspeakAndSurvivesTheSpeedChange) {
  RestartSpeech(ExtraSettings{"SAPI=S\n", "", "[SERVFALA]\nTIPOSAPI=4\nVELOCIDADE=300\nTOM=70\nVOZ=1\n"});
  ASSERT_TRUE(speech::SynthActive);
  EXPECT_EQ(speech::SynthType, 4);
  EXPECT_EQ(speech::engines::EspeakChosen().rate, 300) << "type 4 keeps a rate above 10";
  EXPECT_EQ(speech::engines::EspeakChosen().pitch, 70);

  speech::Speak("007 agentes");
  speech::WaitWhileSpeechBusy();
  EXPECT_EQ(handed, std::vector<std::string>{"007 agentes"});
  // Only the engine's sound: no recorded digit or number word of the own route.
  ASSERT_FALSE(platform::CapturedAudio().opens.empty());
  for (const platform::AudioFormat& format : platform::CapturedAudio().opens) {
    EXPECT_EQ(format.bitsPerSample, 16);
    EXPECT_EQ(format.samplesPerSecond, 22050u);
  }

  ChangeSpeed(2);
  ASSERT_TRUE(speech::SynthActive);
  speech::Speak("de novo");
  speech::WaitWhileSpeechBusy();
  EXPECT_EQ(handed.back(), "de novo");

  // A key waiting when the text comes keeps it from the engine, and the key stays.
  platform::HeadlessChar('k');
  speech::Speak("nada");
  EXPECT_EQ(handed.back(), "de novo");
  EXPECT_EQ(QueuedBytes(), std::vector<int>{'k'});
}

TEST_F(FrontDoorTest, SpeechDispatcherTypeFiftyFourReceivesTheTextsAndAFailedReopenLeavesTheOwnVoice) {
  testing_support::ScratchDir scratch;
  engine_testing::PrivateSpeechServer server(scratch.path());
  ASSERT_TRUE(server.Start()) << server.Output();
  const ExtraSettings settings{"SAPI=S\n", "", "[SERVFALA]\nTIPOSAPI=54\nMODULO54=registro\nVELOCIDADE=12\n"};
  RestartSpeech(settings);
  ASSERT_TRUE(speech::SynthActive);
  EXPECT_EQ(speech::SynthType, 54);
  EXPECT_EQ(speech::engines::SpeechdChosen(speech::engines::SpeechdAdapter::kType54).rate, 0)
      << "a rate above 10 means the engine's own";

  speech::Speak("007 agentes");
  speech::WaitWhileSpeechBusy();
  EXPECT_TRUE(e2e::WaitUntil([&] { return server.RecordedTexts().find("007 agentes\n") != std::string::npos; }, 10))
      << server.RecordedTexts();

  ChangeSpeed(4);
  ASSERT_TRUE(speech::SynthActive);
  speech::Speak("depois da troca");
  speech::WaitWhileSpeechBusy();
  EXPECT_TRUE(e2e::WaitUntil([&] { return server.RecordedTexts().find("depois da troca\n") != std::string::npos; }, 10));

  server.Stop();
  ChangeSpeed(3);
  EXPECT_FALSE(speech::SynthActive) << "no server: the own voice speaks";
  EXPECT_EQ(speech::SynthType, 54);
  TakeEvents();
  speech::Speak("7");
  EXPECT_EQ(TakeEvents(), std::vector<std::string>{"_sete"});
}

TEST_F(FrontDoorTest, EveryEngineTakesTheFiveSpeedsAroundItsConfiguredRate) {
  testing_support::ScratchDir scratch;
  engine_testing::PrivateSpeechServer server(scratch.path());
  ASSERT_TRUE(server.Start()) << server.Output();
  struct Case {
    int speed;
    int espeakWordsPerMinute;  // configured 200
    int serverRate;            // configured 2, that is 20 of speech-dispatcher's
  } cases[] = {{1, 140, -31}, {2, 170, -3}, {3, 200, 20}, {4, 240, 46}, {5, 290, 74}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    RestartSpeech(ExtraSettings{"SAPI=S\n", "", "[SERVFALA]\nTIPOSAPI=4\nVELOCIDADE=200\n"}, c.speed);
    ASSERT_TRUE(speech::SynthActive);
    EXPECT_EQ(speech::engines::EspeakChosen().rate, c.espeakWordsPerMinute);
    RestartSpeech(ExtraSettings{"SAPI=S\n", "", "[SERVFALA]\nTIPOSAPI=54\nMODULO54=registro\nVOZ=1\nVELOCIDADE=2\n"},
                  c.speed);
    ASSERT_TRUE(speech::SynthActive);
    EXPECT_EQ(speech::engines::SpeechdChosen(speech::engines::SpeechdAdapter::kType54).rate, c.serverRate);
  }
  speech::Speak("mais depressa");
  speech::WaitWhileSpeechBusy();
  EXPECT_TRUE(e2e::WaitUntil([&] { return server.RecordedTexts().find("mais depressa\n") != std::string::npos; }, 10));
}

// Speak with a UTF-8 original: eSpeak NG and speech-dispatcher get the UTF-8 itself, the own
// voice the spoken Windows-1252 form (an emoji by its name, a Cyrillic word named as such).
TEST_F(FrontDoorTest, AUtf8TextReachesEachEngineInTheFormItReads) {
  testing_support::ScratchDir scratch;
  engine_testing::PrivateSpeechServer server(scratch.path());
  ASSERT_TRUE(server.Start()) << server.Output();
  const std::string row = "Ol\xC3\xA1 \xF0\x9F\x98\x80 \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 mundo";

  RestartSpeech(ExtraSettings{"SAPI=S\n", "", "[SERVFALA]\nTIPOSAPI=4\n"});
  ASSERT_TRUE(speech::SynthActive);
  speech::Speak(speech::Utf8Text{row});
  speech::WaitWhileSpeechBusy();
  EXPECT_EQ(handed, std::vector<std::string>{row});

  RestartSpeech(ExtraSettings{"SAPI=S\n", "", "[SERVFALA]\nTIPOSAPI=54\nMODULO54=registro-utf8\n"});
  ASSERT_TRUE(speech::SynthActive);
  speech::Speak(speech::Utf8Text{row});
  speech::WaitWhileSpeechBusy();
  EXPECT_TRUE(e2e::WaitUntil([&] { return server.RecordedUtf8Texts() == row + "\n"; }, 10)) << server.RecordedUtf8Texts();

  RestartSpeech(ExtraSettings{"SAPI=N\n", "", ""});
  ASSERT_FALSE(speech::SynthActive);
  const std::string spokenForm = platform::Utf8ToSpokenCp1252(row);
  EXPECT_NE(spokenForm.find("cir\xedlico"), std::string::npos) << spokenForm;
  EXPECT_EQ(spokenForm.find('?'), std::string::npos) << spokenForm;
  TakeEvents();
  speech::Speak(speech::Utf8Text{row});
  const std::vector<std::string> fromUtf8 = TakeEvents();
  speech::Speak(spokenForm);
  EXPECT_EQ(TakeEvents(), fromUtf8);
  EXPECT_FALSE(fromUtf8.empty());
}

}  // namespace
}  // namespace speech_testing
