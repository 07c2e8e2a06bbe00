// The engine driver and the voice adapter, over a fake synthesizer binding: the order of the
// opening steps, their failures, the output wave file, the factors, the wake-up message, the
// settings, and the selector opening the voice as type 3.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "fake_mbrola_binding.h"
#include "platform/audio_capture.h"
#include "platform/headless_backend.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/spoken_text.h"
#include "platform/text_encoding.h"
#include "ptvoice/engine.h"
#include "ptvoice/mbrola_binding.h"
#include "ptvoice/notice.h"
#include "ptvoice/prosody.h"
#include "ptvoice/voice.h"
#include "ptvoice_fixture.h"
#include "sound/wave.h"
#include "speech/speak.h"
#include "speech/speech_fixture.h"
#include "speech/synth_select.h"

namespace {

using ptvoice_testing::Joined;
using ptvoice_testing::T;
using ptvoice_testing::U;

// Writes the five resource files (a rule per letter) into dir/voz/.
void WriteVoiceFiles(const testing_support::ScratchDir& dir) {
  // One rule for each letter, mapping a capital to its lower-case phone: 'A' + 32 is 'a', which
  // gives "(A)=a". Phones can then be read straight off the spelling.
  std::string rules;
  for (char c = 'A'; c <= 'Z'; ++c) rules += std::string("(") + c + ")=" + static_cast<char>(c + 32) + "\r\n";
  dir.Write("voz/portug.nrl", rules);
  dir.Write("voz/portug.exc", "TAXI=TAKSI\r\n");
  dir.Write("voz/portug.abr", "DR=doutor\r\n");
  // Only a gets a duration of its own. At speed 0 the factor is 0.8, so a lasts 80 * 0.8 = 64, the
  // figure the first test expects.
  dir.Write("voz/portug.pro", T("[DURAÇÃO]\r\na=80\r\n[CHAVES]\r\n[PROSÓDIA]\r\ntabhertz=100,100,100,100,100,100,100,100,100,100\r\n"));
  // Lists all 49 ordered pairs of seven symbols, enough for the words "doutor" and "aa" with the
  // silence "_" at either end.
  std::string diphones;
  for (const char* a : {"_", "a", "d", "o", "u", "t", "r"}) {
    for (const char* b : {"_", "a", "d", "o", "u", "t", "r"}) diphones += std::string(a) + " " + b + "\r\n";
  }
  dir.Write("voz/portug.dfn", diphones);
}

// Reads a little-endian 32-bit number. The uint8_t casts keep bytes above 0x7F from being
// sign-extended, and the upper two are widened before the shift so that it cannot run into the
// sign bit of an int. There is no bounds check: at + 3 must lie inside the string.
uint32_t Le32At(const std::string& bytes, size_t at) {
  return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

// A file that cannot be opened reads as an empty string, so callers look at the size or compare
// contents.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Empties the whole message queue and counts only the wake-ups. Other messages are dropped too,
// and a second call counts only what was posted since.
int WakeMessages() {
  int count = 0;
  platform::Message message;
  while (platform::PeekMessage(message)) count += message.id == platform::kMsgSynthWake;
  return count;
}

// The fake, the engine, the voice settings and the audio capture are process-wide, so each test
// starts and ends by resetting them. Tests open the voice themselves, after adjusting the fake's
// script.
class EngineTest : public testing_support::ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    platform::UseCaptureAudio();
    sound::WaveStop();
    platform::CaptureClear();
    fake_mbrola::Reset();
    ptvoice::ResetPtEngine();
    ptvoice::ResetPtVoiceConfig();
    ptvoice::ResetProsody();
    WriteVoiceFiles(settings_.dir());
    voiceDir_ = settings_.dir().path() + "/voz";
    // The open picks these settings up by itself. The database is given as a full path, which is
    // used unchanged, and br4 need not exist because the fake only records the name.
    settings_.UserIni("[OREVATTS]\nDIR=" + voiceDir_ + "\nMBROLA_DB=" + settings_.dir().path() + "/br4\n");
  }
  // Closes the engine while its state is still there, then resets it. The base class goes last, as
  // it was set up first.
  void TearDown() override {
    ptvoice::PtEngineClose();
    ptvoice::ResetPtEngine();
    ptvoice::ResetPtVoiceConfig();
    sound::WaveStop();
    platform::CaptureClear();
    ConsoleTest::TearDown();
  }
  std::string voiceDir_;
};

TEST_F(EngineTest, OpenLoadsTheSynthesizerThenTheFilesAndSpeaks) {
  ASSERT_TRUE(ptvoice::PtVoiceOpen(0, 0, 0, ""));
  EXPECT_EQ(Joined(fake_mbrola::calls), "load / init " + settings_.dir().path() + "/br4 / noerror 1");
  EXPECT_FALSE(ptvoice::PtEngineFileMode());
  // Drops whatever the open posted, so that the single wake-up counted below belongs to the spoken
  // text.
  platform::ClearMessages();

  ptvoice::PtVoiceSpeak("Dr. Aa");
  EXPECT_EQ(fake_mbrola::calls.back(), "speak 16");
  // "Dr." has become "doutor" through the abbreviation file, and each word follows its own ";"
  // line. Unlisted phones last 80, while the closing o and r of "doutor" are stretched to 80 *
  // 1.45 = 116. Counting the empty lines there are 16, the number in "speak 16".
  EXPECT_EQ(Joined(fake_mbrola::lines), "; / _ 80 50 230 /  / ;doutor / d 80 50 230 / o 80 / u 80 / t 80 / "
                                        "o 116 80 230 / r 116 50 230 /  / ;Aa / a 64 50 230 / a 64 /  / _ 80");
  EXPECT_EQ(WakeMessages(), 1);

  ptvoice::PtVoiceClose();
  EXPECT_EQ(Joined(fake_mbrola::calls), "load / init " + settings_.dir().path() + "/br4 / noerror 1 / speak 16 / close / unload");
}

TEST_F(EngineTest, FailuresOfTheOpenAndTheirLastError) {
  // Nothing was loaded, so no unload follows. Failures of the synthesizer itself, here and in the
  // next block, return false but leave the last error empty; only file failures set a text.
  fake_mbrola::script.loads = false;
  EXPECT_FALSE(ptvoice::PtVoiceOpen(0, 0, 0, ""));
  EXPECT_EQ(Joined(fake_mbrola::calls), "load");
  EXPECT_EQ(ptvoice::PtEngineLastError(), "");

  fake_mbrola::Reset();
  // The library did load this time, so a negative init result must be followed by an unload, but
  // not by a close.
  fake_mbrola::script.initResult = -1;
  EXPECT_FALSE(ptvoice::PtVoiceOpen(0, 0, 0, ""));
  EXPECT_EQ(Joined(fake_mbrola::calls), "load / init " + settings_.dir().path() + "/br4 / unload");
  EXPECT_EQ(ptvoice::PtEngineLastError(), "");

  struct Case {
    const char* missing;  // file removed
    const char* error;
  };
  const Case cases[] = {
      {"portug.nrl", "Erro na base de dados de português"},
      {"portug.exc", "Erro na base de dados de português"},
      {"portug.abr", "Erro no arquivo de abreviaturas"},
      {"portug.pro", "Erro no arquivo de prosódia"},
      {"portug.dfn", "Erro no arquivo de prosódia"},
  };
  // All five files are written again on each round, so that exactly one is missing, and the fake
  // is reset so that the final "unload" comes from this round's open.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    WriteVoiceFiles(settings_.dir());
    std::remove((voiceDir_ + "/" + c.missing).c_str());
    fake_mbrola::Reset();
    EXPECT_FALSE(ptvoice::PtVoiceOpen(0, 0, 0, ""));
    EXPECT_EQ(U(ptvoice::PtEngineLastError()), c.error);
    // A voice that did not open holds no synthesizer.
    EXPECT_EQ(fake_mbrola::calls.back(), "unload");
    EXPECT_FALSE(ptvoice::MbrolaLoaded());
  }

  // With the voice files whole again, only the output path can fail: its parent directories do not
  // exist and are not created.
  WriteVoiceFiles(settings_.dir());
  fake_mbrola::Reset();
  EXPECT_FALSE(ptvoice::PtVoiceOpen(0, 0, 0, settings_.dir().path() + "/no/such/dir/out.wav"));
  EXPECT_EQ(U(ptvoice::PtEngineLastError()), "Arquivo de saída não pode ser criado");
}

// The header is on disk as soon as the voice opens, with sizes for an empty file: 44 - 8 = 36 at
// offset 4 and 0 at offset 40. At 16000 samples a second of 2 bytes each, the byte rate is 32000.
// The real sizes are filled in only by the close.
TEST_F(EngineTest, OutputFileHeaderIsFixedAtClose) {
  const std::string path = settings_.dir().path() + "/fala.wav";
  ASSERT_TRUE(ptvoice::PtVoiceOpen(0, 0, 0, path));
  EXPECT_TRUE(ptvoice::PtEngineFileMode());
  std::string bytes = ReadFile(path);
  ASSERT_EQ(bytes.size(), 44u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(Le32At(bytes, 4), 36u);
  EXPECT_EQ(Le32At(bytes, 24), 16000u);
  EXPECT_EQ(Le32At(bytes, 28), 32000u);
  EXPECT_EQ(Le32At(bytes, 40), 0u);

  // Both texts go into the same file. The fake writes four bytes for each line it is given, so the
  // expected size is taken from the file and not fixed here.
  ptvoice::PtVoiceSpeak("aa");
  ptvoice::PtVoiceSpeak("aaa aa");
  EXPECT_FALSE(ptvoice::PtVoiceBusy());
  EXPECT_TRUE(platform::CapturedAudio().blocks.empty());  // nothing played
  ptvoice::PtVoiceClose();
  bytes = ReadFile(path);
  const uint32_t data = static_cast<uint32_t>(bytes.size() - 44);
  EXPECT_GT(data, 0u);
  EXPECT_EQ(Le32At(bytes, 40), data);
  EXPECT_EQ(Le32At(bytes, 4), data + 36);
}

// The duration factor is 0.8 - speed / 15, so a higher speed shortens the phones: 6 gives 0.4 and
// -3 gives 1.0. Pitch 0 leaves the pitch as it is and 11 doubles it.
TEST_F(EngineTest, SpeedAndPitchBecomeFactors) {
  struct Case {
    int speed, pitch;
    double duration, pitchFactor;
  };
  const Case cases[] = {{0, 0, 0.8, 1.0}, {10, 0, 0.8 - 10 / 15.0, 1.0}, {-3, 0, 1.0, 1.0}, {6, 11, 0.4, 2.0}};
  for (const Case& c : cases) {
    fake_mbrola::script.loads = c.speed != 10;  // the factors are set whatever the open gives
    ptvoice::PtVoiceOpen(0, c.speed, c.pitch, "");
    EXPECT_DOUBLE_EQ(ptvoice::PtEngineDurationFactor(), c.duration) << c.speed;
    EXPECT_DOUBLE_EQ(ptvoice::PtEnginePitchFactor(), c.pitchFactor) << c.pitch;
  }
}

TEST_F(EngineTest, BlankTextSynthesizesNothingButStillWakes) {
  ASSERT_TRUE(ptvoice::PtVoiceOpen(0, 0, 0, ""));
  platform::ClearMessages();
  ptvoice::PtVoiceSpeak(" \t\r\n ");
  // The last call is still the one that ended the open, which shows that no "speak" followed.
  EXPECT_EQ(fake_mbrola::calls.back(), "noerror 1");
  EXPECT_EQ(WakeMessages(), 1);
}

// Asking whether the voice is busy also acts: when a key is waiting it stops the sound and answers
// no, but leaves the key for whoever reads the keyboard next.
TEST_F(EngineTest, BusyWithAKeyWaitingStopsPlayingAndLeavesTheKey) {
  fake_mbrola::script.playsSound = true;
  // Without this the captured block could finish by itself, and the key would not be what ended
  // the playing.
  platform::CaptureSetAutoComplete(false);
  ASSERT_TRUE(ptvoice::PtVoiceOpen(0, 0, 0, ""));
  ptvoice::PtVoiceSpeak("aa");
  EXPECT_TRUE(ptvoice::PtVoiceBusy());
  platform::HeadlessChar('x');
  EXPECT_FALSE(ptvoice::PtVoiceBusy());
  EXPECT_FALSE(sound::WaveBusy());
  EXPECT_EQ(QueuedBytes(), std::vector<int>{'x'});
}

// DIR gives the directory and BASE the common file name, "portug" when absent. These settings
// replace those of SetUp, so the database falls back to "br4".
TEST_F(EngineTest, SettingsNameTheFilesAndTheDatabase) {
  settings_.UserIni("[OREVATTS]\nDIR=c:\\voz\n");
  ptvoice::ReadPtVoiceConfig();
  const auto& config = ptvoice::PtVoiceSettings();
  EXPECT_EQ(config.ruleFile, "c:\\voz\\portug.nrl");
  EXPECT_EQ(config.diphoneFile, "c:\\voz\\portug.dfn");
  EXPECT_EQ(config.database, "br4");

  // The earlier DIR is gone, so the files come from the installed voice directory again; reading
  // the settings must not keep the old value.
  settings_.UserIni("[OREVATTS]\nBASE=outra\n");
  ptvoice::ReadPtVoiceConfig();
  EXPECT_EQ(ptvoice::PtVoiceSettings().prosodyFile, platform::DataDir() + "orevatts/outra.pro");

  // A bare name is a database of the installed voice directory; a path is used as it is.
  EXPECT_EQ(ptvoice::DatabasePath("br4"), platform::NativePath(platform::DataDir() + "orevatts/br4"));
  EXPECT_EQ(ptvoice::DatabasePath(settings_.dir().path() + "/br4"), settings_.dir().path() + "/br4");
}

// The selector opens the voice as type 3; a faulty prosody file is written on the console and
// spoken by the own voice while the voice opens.
class SelectorTest : public speech_testing::SpeechTest {
 protected:
  void SetUp() override {
    SpeechTest::SetUp();
    fake_mbrola::Reset();
    ptvoice::ResetPtEngine();
    ptvoice::ResetPtVoiceConfig();
  }
  // The voice is closed before its state is reset, and the notice speaker is cleared before the
  // speech system it speaks through is torn down.
  void TearDown() override {
    speech::SynthClose();
    ptvoice::ResetPtEngine();
    ptvoice::ResetPtVoiceConfig();
    ptvoice::SetNoticeSpeaker(nullptr);
    SpeechTest::TearDown();
  }
};

TEST_F(SelectorTest, TypeThreeOpensThePortugueseVoiceAndSpeaksItsNotices) {
  const auto& dir = settings_.dir();
  WriteVoiceFiles(dir);
  // Leaves out the duration section, which makes the open fail with a notice.
  dir.Write("voz/portug.pro", "[CHAVES]\r\n");
  speech_testing::ExtraSettings extra;
  extra.other = "[OREVATTS]\nDIR=" + dir.path() + "/voz\n";
  RestartSpeech(extra);
  // Discards the events of the restart, so that those found after the open can only come from the
  // notice.
  TakeEvents();

  EXPECT_FALSE(speech::SynthOpen(0, 0, 0, "", 3));
  bool rowFound = false;
  for (int row = 1; row <= 25; ++row) rowFound = rowFound || U(RowText(row)) == "Duração dos difones errada ou ausente";
  EXPECT_TRUE(rowFound);
  EXPECT_FALSE(TakeEvents().empty());  // the own voice spoke it

  // Mending the file is enough: the next open succeeds without restarting speech, so the failed
  // one left nothing behind that blocks it.
  WriteVoiceFiles(dir);
  EXPECT_TRUE(speech::SynthOpen(0, 0, 0, "", 3));
  speech::SynthSpeak("aa");
  EXPECT_TRUE(fake_mbrola::calls.back().starts_with("speak ")) << fake_mbrola::calls.back();
  EXPECT_FALSE(speech::SynthBusy(1));
  speech::SynthClose();
  EXPECT_EQ(fake_mbrola::calls.back(), "unload");
}

TEST_F(SelectorTest, TheSpeedOfSpeechScalesTheVoicesDurations) {
  WriteVoiceFiles(settings_.dir());
  speech_testing::ExtraSettings extra{"SAPI=S\n", "",
                                      "[SERVFALA]\nTIPOSAPI=3\nVELOCIDADE=3\n[OREVATTS]\nDIR=" + settings_.dir().path() + "/voz\n"};
  // VELOCIDADE=3 gives 0.8 - 0.2 = 0.6 as the base. Speech speed 3 keeps it, 5 divides it by 1.45
  // (about 0.41) and 1 divides it by 0.7 (about 0.86).
  const double configured = 0.8 - 3 / 15.0;
  for (const auto& [speed, duration] : {std::pair{3, configured}, {5, configured / 1.45}, {1, configured / 0.7}}) {
    RestartSpeech(extra, speed);
    ASSERT_TRUE(speech::SynthActive);
    EXPECT_DOUBLE_EQ(ptvoice::PtEngineDurationFactor(), duration) << speed;
  }
}

// The voice speaks Windows-1252: a text whose original is UTF-8 reaches it as the platform's
// spoken form (an emoji by its name, a Cyrillic word named), not as question marks.
TEST_F(SelectorTest, ThePortugueseVoiceGetsTheSpokenFormOfAUtf8Text) {
  WriteVoiceFiles(settings_.dir());
  RestartSpeech(speech_testing::ExtraSettings{"SAPI=S\n", "", "[SERVFALA]\nTIPOSAPI=3\n[OREVATTS]\nDIR=" +
                                                                   settings_.dir().path() + "/voz\n"});
  ASSERT_TRUE(speech::SynthActive);
  const std::string row = "Ol\xC3\xA1 \xF0\x9F\x98\x80 \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 mundo";
  // Takes any text type that Speak accepts and returns a copy of the lines. Clearing first keeps
  // the lines of an earlier text from passing for this one's.
  const auto phonesOf = [](auto text) {
    fake_mbrola::lines.clear();
    speech::Speak(text);
    return fake_mbrola::lines;
  };
  const std::vector<std::string> fromUtf8 = phonesOf(speech::Utf8Text{row});
  // Two empty results would compare equal below, so the voice must have received something.
  ASSERT_FALSE(fromUtf8.empty());
  EXPECT_EQ(fromUtf8, phonesOf(platform::Utf8ToSpokenCp1252(row)));
  EXPECT_NE(fromUtf8, phonesOf(platform::Utf8ToCp1252(row))) << "not the one-cell form";
}

}  // namespace
