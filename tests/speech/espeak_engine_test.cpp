// The eSpeak NG adapter with the real library: voices, rate and pitch, what is handed over,
// the sound at the device, keys, stop, the two busy modes and output to a wave file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "engine_fixture.h"
#include "platform/headless_backend.h"
#include "speech/config.h"
#include "speech/engines/espeak_engine.h"
#include "speech/numbers.h"
#include "speech/speak.h"
#include "speech/state.h"

namespace engine_testing {
namespace {

// Opens the speech engine with the real library behind it, speaks short texts and checks both ends
// of the path: the text passed to the library, which an observer records in a list shared by the
// tests, and the samples that reach the headless sound device or a wave file. An engine is opened
// before it is spoken to. Sound is made while a test keeps polling the busy state and serving
// messages, so a test waits before it looks at what was heard.
constexpr int kEspeak = 4;

std::vector<std::string> handed;
void RememberHandedText(std::string_view text) { handed.emplace_back(text); }

// Serves messages and asks the engine until done holds (at most five seconds).
template <typename Done>
bool WaitFor(Done done) {
  // The condition is asked before each round and once more after the loop, so one met in the last
  // of the 500 rounds of 10 ms still counts, and one already met costs no wait.
  for (int i = 0; i < 500 && !done(); ++i) {
    speech::SynthBusy(0);
    platform::WaitMessageFor(10);
  }
  return done();
}

class EspeakTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    handed.clear();
    speech::engines::SetEspeakHandOverObserver(RememberHandedText);
  }
  void TearDown() override {
    speech::engines::SetEspeakHandOverObserver(nullptr);
    EngineTest::TearDown();
  }
};

TEST_F(EspeakTest, PortugueseVoicesBeginWithBrazilianPortuguese) {
  const std::vector<std::string> voices = speech::engines::EspeakVoices();
  ASSERT_FALSE(voices.empty()) << "espeak-ng-data has no Portuguese voice";
  EXPECT_NE(voices[0].find("pt-BR"), std::string::npos) << voices[0];
  for (const std::string& voice : voices) {
    EXPECT_NE(voice.find("pt"), std::string::npos) << voice;
    // Searching backwards from position 0 can match only at the start, so 0 means the name begins
    // with mb/ and any other result passes.
    EXPECT_NE(voice.rfind("mb/", 0), 0u) << "MBROLA voices are not offered: " << voice;
  }
}

TEST_F(EspeakTest, VoiceRateAndPitchAreChosenClampedOrFallBack) {
  const std::vector<std::string> voices = speech::engines::EspeakVoices();
  ASSERT_FALSE(voices.empty());
  const std::string last = voices.back();
  const int lastNumber = static_cast<int>(voices.size());
  struct Case {
    int voice, rate, pitch;
    std::string chosen;
    int rateInUse, pitchInUse;
  } cases[] = {
      {0, 0, 0, voices[0], 175, 50},          // voice 0 is voice 1; 0 keeps the voice's own
      {1, 200, 30, voices[0], 200, 30},
      {lastNumber, 120, 0, last, 120, 50},
      {1, 10, -5, voices[0], 80, 0},          // below the library's range
      {1, 5000, 400, voices[0], 450, 100},    // above it
      {99, 300, 70, voices[0], 175, 70},      // out of range: voice 1 at its own rate
      {-2, 300, 0, voices[0], 175, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.voice) + " " + std::to_string(c.rate) + " " + std::to_string(c.pitch));
    // Zero and out-of-range values part ways here: pitch 0 gives the default 50, while -5 is
    // clamped to 0. A voice number outside the list loses the asked rate but keeps the pitch, so
    // 99, 300, 70 ends as the first voice at 175 and 70.
    ASSERT_TRUE(speech::SynthOpen(c.voice, c.rate, c.pitch, "", kEspeak));
    const speech::engines::EspeakChoice choice = speech::engines::EspeakChosen();
    EXPECT_EQ(choice.voice, c.chosen);
    EXPECT_EQ(choice.rate, c.rateInUse);
    EXPECT_EQ(choice.pitch, c.pitchInUse);
    speech::SynthClose();
  }
}

TEST_F(EspeakTest, EveryTypeOtherThanThreeFiveAndFiftyFourOpensEspeak) {
  for (int type : {0, 1, 2, 4, 7, 55}) {
    SCOPED_TRACE(type);
    handed.clear();
    ASSERT_TRUE(speech::SynthOpen(1, 0, 0, "", type));
    speech::SynthSpeak("sim");
    // Read without waiting: the text must have passed the observer by the time SynthSpeak returns.
    EXPECT_EQ(handed, std::vector<std::string>{"sim"});
    EXPECT_TRUE(WaitWhileBusy(0));
    speech::SynthClose();
  }
}

TEST_F(EspeakTest, TextsAreTrimmedAndALoneDigitIsReadAsANumber) {
  ASSERT_TRUE(speech::SynthOpen(1, 0, 0, "", kEspeak));
  struct Case {
    const char* text;
    std::vector<std::string> handed;
  } cases[] = {
      {"5", {"5."}},
      {" \t7\r\n", {"7."}},
      {"12", {"12"}},
      {"  ol\xE1 mundo \x01", {"ol\xC3\xA1 mundo"}},  // as the library is given it, in UTF-8
      {"   ", {}},
      {"\r\n\t", {}},
      {"", {}},
      {"a", {"a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    handed.clear();
    // Trimming comes before the digit rule, so a 7 among blanks and line ends shrinks to 7 and
    // then gains its full stop, while 12 has two characters and goes as it is. The control byte 01
    // is trimmed like a blank, and a text with nothing left never reaches the library.
    speech::SynthSpeak(c.text);
    EXPECT_EQ(handed, c.handed);
    EXPECT_TRUE(WaitWhileBusy(0));
  }
}

// With eSpeak NG chosen, the letters echoed, the time and the numbers come in its voice too,
// never from the own voice's recordings (8-bit, 11025 Hz).
TEST_F(EspeakTest, TheChosenVoiceSaysLettersTimesAndNumbers) {
  ASSERT_TRUE(speech::SynthOpen(1, 0, 0, "", kEspeak));
  speech::SynthActive = true;
  for (char letter : std::string("casa")) speech::SayLetter(static_cast<uint8_t>(letter));
  EXPECT_EQ(handed, (std::vector<std::string>{"c", "a", "s", "a"}));
  ASSERT_TRUE(WaitWhileBusy(0));
  EXPECT_GT(Loudest(HeardSamples()), 3000) << "the letters are heard";

  handed.clear();
  speech::SayTimeOf(14, 30);
  speech::SayTimeOf(1, 1);
  speech::SayTimeOf(22, 0);
  ASSERT_TRUE(WaitWhileBusy(0));
  // Hours are feminine and minutes masculine: 1:01 gives uma hora but um minuto, and 22:00 gives
  // vinte e duas and says no minutes at all.
  EXPECT_EQ(handed, (std::vector<std::string>{"quatorze horas e trinta minutos", "uma hora e um minuto",
                                              "vinte e duas horas"}));
  handed.clear();
  speech::SayDateOf(18, 12, 2026);
  ASSERT_TRUE(WaitWhileBusy(0));
  EXPECT_EQ(handed, (std::vector<std::string>{"sexta-feira, dezoito de dezembro de dois mil e vinte e seis"}));
  for (const platform::AudioFormat& format : platform::CapturedAudio().opens) {
    EXPECT_EQ(format.samplesPerSecond, 22050u) << "no recording of the own voice was played";
  }
}

TEST_F(EspeakTest, SpeechIsHeardThroughTheWavePlayerInTheEnginesOwnFormat) {
  // The own voice's fast and cut settings must not change the engine's sound.
  sound::WaveFast = sound::WaveCut = true;
  ASSERT_TRUE(speech::SynthOpen(1, 0, 0, "", kEspeak));
  speech::SynthSpeak("Bom dia, tudo bem?");
  ASSERT_TRUE(WaitWhileBusy(0));
  const platform::CaptureRecord& record = platform::CapturedAudio();
  ASSERT_FALSE(record.blocks.empty());
  for (const platform::AudioFormat& format : record.opens) {
    EXPECT_EQ(format.bitsPerSample, 16);
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(format.samplesPerSecond, 22050u);
  }
  const std::vector<int16_t> samples = HeardSamples();
  const double seconds = static_cast<double>(samples.size()) / 22050;
  EXPECT_GT(seconds, 0.5);
  EXPECT_LT(seconds, 4.0);
  EXPECT_GT(Loudest(samples), 3000) << "not silence";
  // Whatever the adapter does with the two flags while it plays, both must be true again once the
  // sound has ended.
  EXPECT_TRUE(sound::WaveFast && sound::WaveCut) << "the settings are back";
}

TEST_F(EspeakTest, AWaitingKeyKeepsTheTextFromTheEngine) {
  ASSERT_TRUE(speech::SynthOpen(1, 0, 0, "", kEspeak));
  // Queued before the text, since the check for a waiting key is made as SynthSpeak is called.
  platform::HeadlessChar('x');
  speech::SynthSpeak("isto nao deve ser dito");
  EXPECT_TRUE(handed.empty());
  EXPECT_FALSE(speech::SynthBusy(0));
  EXPECT_TRUE(platform::CapturedAudio().blocks.empty());
  EXPECT_EQ(QueuedBytes(), std::vector<int>{'x'}) << "the key stays for the program";
}

const char* const kLongText =
    "Este e um texto comprido, dito devagar, para que a fala dure muitos segundos e ainda "
    "esteja longe do fim quando a tecla chega. Ele continua por mais algumas frases, com "
    "virgulas, pontos e numeros como 1234 e 5678, ate acabar.";

TEST_F(EspeakTest, AKeyDuringALongTextSilencesItAtTheNextCheckAndPurgesTheQueue) {
  // Blocks stay queued until the test completes them, so the sound can't run out before the key
  // arrives.
  platform::CaptureSetAutoComplete(false);
  // 80 is the lowest rate the engine uses, which stretches the text so that it is still being made
  // when the first block reaches the device.
  ASSERT_TRUE(speech::SynthOpen(1, 80, 0, "", kEspeak));
  speech::SynthActive = true;
  speech::SynthSpeak(kLongText);
  speech::SynthSpeak("e um segundo texto na fila");
  ASSERT_TRUE(WaitFor([] { return platform::CaptureQueuedBlocks() > 0; }));
  // Together with the queued block this shows the key arriving with both stages at work, synthesis
  // and playback, so both have to be stopped.
  ASSERT_TRUE(speech::SynthBusy(1)) << "the long text is still being made";

  platform::HeadlessChar('q');
  EXPECT_FALSE(speech::SpeechBusy()) << "one check finds the key";
  EXPECT_GE(platform::CapturedAudio().resets + platform::CapturedAudio().closes, 1);
  EXPECT_EQ(platform::CaptureQueuedBlocks(), 0) << "what was queued is dropped";
  EXPECT_FALSE(speech::SynthBusy(0));
  EXPECT_EQ(QueuedBytes(), std::vector<int>{'q'});

  // Nothing of either text comes later.
  const size_t blocks = platform::CapturedAudio().blocks.size();
  for (int i = 0; i < 10; ++i) {
    EXPECT_FALSE(speech::SynthBusy(0));
    platform::WaitMessageFor(30);
  }
  EXPECT_EQ(platform::CapturedAudio().blocks.size(), blocks);
}

TEST_F(EspeakTest, BusyOneEndsWithTheTextWhileBusyZeroWaitsForTheSound) {
  platform::CaptureSetAutoComplete(false);
  ASSERT_TRUE(speech::SynthOpen(1, 0, 0, "", kEspeak));
  speech::SynthSpeak("sim");
  // The device plays a block only when all four are full, so some sound is always queued.
  ASSERT_TRUE(WaitFor([] {
    // Freeing one block of four leaves three queued and makes room for the next, so synthesis can
    // run to its end while the device never empties.
    if (platform::CaptureQueuedBlocks() == 4) platform::CaptureCompleteBlocks(1);
    return !speech::SynthBusy(1);
  }));
  EXPECT_GT(platform::CaptureQueuedBlocks(), 0) << "the sound is still at the device";
  EXPECT_TRUE(speech::SynthBusy(0));
  EXPECT_TRUE(speech::SynthBusy(0)) << "and stays busy until the device is done";
  // Eight is more than the four blocks that can be queued, so the device is emptied in one go.
  platform::CaptureCompleteBlocks(8);
  EXPECT_TRUE(WaitWhileBusy(0, 2));
  EXPECT_GT(Loudest(HeardSamples()), 3000);
}

TEST_F(EspeakTest, WithAnOutputFileTheSpeechGoesToAValidWaveFile) {
  const std::string path = settings_.dir().path() + "/fala.wav";
  ASSERT_TRUE(speech::SynthOpen(1, 0, 0, path, kEspeak));
  speech::SynthSpeak("um dois tres");
  ASSERT_TRUE(WaitWhileBusy(0));
  speech::SynthSpeak("quatro");
  ASSERT_TRUE(WaitWhileBusy(0));
  // The file must be closed before it is read, as the sizes in its header are compared with its
  // full length below.
  speech::SynthClose();
  EXPECT_TRUE(platform::CapturedAudio().blocks.empty()) << "nothing played aloud";

  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  std::vector<uint8_t> bytes;
  for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
  std::fclose(file);
  // 44 is the header alone: 12 bytes for RIFF and WAVE, 24 for the fmt chunk and 8 for the start
  // of the data chunk.
  ASSERT_GT(bytes.size(), 44u);
  auto le16 = [&](size_t at) { return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8; };
  // Wave headers store the low byte first: 22050 is 0x5622, so the bytes at 24 are 22 56 00 00 and
  // le32 joins 0x5622 with 0.
  auto le32 = [&](size_t at) { return le16(at) | le16(at + 2) << 16; };
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(static_cast<size_t>(le32(4)), bytes.size() - 8);
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(le16(20), 1u);  // PCM
  EXPECT_EQ(le16(22), 1u);  // mono
  EXPECT_EQ(le32(24), 22050u);
  EXPECT_EQ(le16(34), 16u);
  EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
  EXPECT_EQ(static_cast<size_t>(le32(40)), bytes.size() - 44);
  // At two bytes a sample, 22050 bytes are 11025 samples.
  EXPECT_GT(bytes.size() - 44, 22050u) << "both texts, over half a second";

  sound::WaveImage image;
  EXPECT_TRUE(sound::WaveParseImage(bytes.data(), bytes.size(), image)) << "the wave player can play it";
}

TEST_F(EspeakTest, AnOutputFileThatCannotBeWrittenFailsTheOpen) {
  // The missing directories are not created, and the failure shows at the open, before any text is
  // spoken.
  EXPECT_FALSE(speech::SynthOpen(1, 0, 0, settings_.dir().path() + "/no/such/dir/fala.wav", kEspeak));
}

// A text whose original is UTF-8 (a page's row: a Latin letter, an emoji, a Cyrillic word)
// reaches the library as it is, and is heard; the program's Windows-1252 text goes as its UTF-8.
TEST_F(EspeakTest, AUtf8TextIsHandedOverAsItIs) {
  ASSERT_TRUE(speech::SynthOpen(1, 0, 0, "", kEspeak));
  // A Cyrillic word alone is spoken, not passed over: more than a quarter of a second is heard.
  speech::SynthSpeakUtf8("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");
  ASSERT_TRUE(WaitWhileBusy(0));
  EXPECT_GT(HeardSamples().size(), 22050u / 4);
  EXPECT_GT(Loudest(HeardSamples()), 3000) << "not silence";
  const std::string row = "Ol\xC3\xA1 \xF0\x9F\x98\x80 \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 mundo";
  const struct {
    const char* what;
    std::string utf8;       // given to SynthSpeakUtf8 (empty: Windows-1252 to SynthSpeak)
    std::string cp1252;
    std::vector<std::string> handed;
  } cases[] = {
      {"a row with an emoji and Cyrillic", "  " + row + "\n", "", {row}},
      {"Windows-1252 text", "", "Ol\xe1, S\xe3o Paulo", {"Ol\xC3\xA1, S\xC3\xA3o Paulo"}},
      {"a lone digit is read as a number", "7", "", {"7."}},
      {"malformed UTF-8 is not handed over", "Ol\xe1 mundo", "", {}},
      {"blanks alone", " \t ", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    handed.clear();
    // An empty utf8 selects the Windows-1252 call. In the malformed case the byte E1 announces a
    // three-byte character but a blank follows, so the whole text is refused rather than just that
    // byte; given to SynthSpeak, the same byte is a valid letter.
    if (c.utf8.empty()) {
      speech::SynthSpeak(c.cp1252);
    } else {
      speech::SynthSpeakUtf8(c.utf8);
    }
    ASSERT_TRUE(WaitWhileBusy(0));
    EXPECT_EQ(handed, c.handed);
  }
}

}  // namespace
}  // namespace engine_testing
