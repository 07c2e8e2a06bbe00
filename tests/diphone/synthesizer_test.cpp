// The concatenation synthesizer against a tiny unit database and letter files written by the
// test, heard on the capture device through the real wave player.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "diphone/diphone.h"
#include "diphone/translator.h"
#include "platform/paths.h"
#include "sound/sound_fixture.h"
#include "speech/config.h"

namespace {

using testing_support::Bytes;
using Runs = std::vector<std::pair<int, int>>;  // (sample value, count)

// Each unit is a run of one sample value, so the sound shows which units played and how long.
struct Unit {
  const char* name;
  int samples;
  int value;
};
constexpr Unit kUnits[] = {
    {"$A", 300, 20},      {"$E", 300, 21},    {"$ECIRC", 300, 22}, {"$K", 200, 23},
    {"$KA", 1000, 24},    {"$KACIRC", 1000, 25}, {"$NN", 500, 26},  {"$AWTIL", 600, 27},
    {"$AY", 600, 28},     {"$P", 200, 29},    {"$RA", 1000, 30},   {"$RR", 700, 31},
    {"$S", 300, 32},      {"$KI", 1000, 33},  {"$TCHA", 800, 34},  {"$LONGESA", 100, 35},
};
constexpr int kLetterA = 40;  // _97.wav
constexpr int kLetterB = 41;  // _98.wav
constexpr int kComma = 42;    // _44.wav

Runs RunsOf(const std::vector<uint8_t>& bytes) {
  Runs runs;
  for (uint8_t b : bytes) {
    if (!runs.empty() && runs.back().first == b) {
      ++runs.back().second;
    } else {
      runs.emplace_back(b, 1);
    }
  }
  return runs;
}

// Index records sorted by length-prefixed name, as the lookup's binary search needs.
void WriteDatabase(const testing_support::ScratchDir& dir, const std::string& base, std::vector<Unit> units) {
  std::sort(units.begin(), units.end(), [](const Unit& a, const Unit& b) { return std::string(a.name) < b.name; });
  Bytes index;
  Bytes data;
  for (const Unit& unit : units) {
    const std::string name = unit.name;
    Bytes record(15, '\0');
    record[0] = static_cast<char>(name.size());
    std::copy(name.begin(), name.end(), record.begin() + 1);
    record.replace(9, 2, testing_support::Le16(static_cast<uint32_t>(unit.samples)));
    record.replace(11, 4, testing_support::Le32(static_cast<uint32_t>(data.size())));
    index += record;
    data += Bytes(static_cast<size_t>(unit.samples), static_cast<char>(unit.value));
  }
  dir.Write("units/" + base + ".IND", index);
  dir.Write("units/" + base + ".DIF", data);
}

// The buffers the synthesizer hands over, taken before the wave player (which ends each
// piece on silence and pads short ones).
std::vector<std::vector<uint8_t>> handedBuffers;
void TakeBuffer(const uint8_t* image, size_t size) {
  EXPECT_GE(size, 44u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image), 4), "RIFF");
  handedBuffers.emplace_back(image + 44, image + size);
}

std::vector<uint8_t> SpeakToBuffers(const std::string& phones, bool keepPunctuation = false) {
  handedBuffers.clear();
  diphone::SetBufferHook(TakeBuffer);
  diphone::DiphoneSpeak(phones, keepPunctuation);
  diphone::SetBufferHook(nullptr);
  std::vector<uint8_t> all;
  for (const auto& buffer : handedBuffers) all.insert(all.end(), buffer.begin(), buffer.end());
  return all;
}

Runs Speak(const std::string& phones, bool keepPunctuation = false) {
  return RunsOf(SpeakToBuffers(phones, keepPunctuation));
}

class SynthesizerTest : public testing_support::SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    const auto& dir = settings_.dir();
    WriteDatabase(dir, "DIFONES2", std::vector<Unit>(std::begin(kUnits), std::end(kUnits)));
    dir.Write("units/regras.rgr", "(A)=a|\n(B)= b|\n");
    dir.Write("units/portug.exc", "");
    dir.Write("letters/_97.wav", testing_support::Wave(Bytes(250, static_cast<char>(kLetterA))));
    dir.Write("letters/_98.wav", testing_support::Wave(Bytes(150, static_cast<char>(kLetterB))));
    dir.Write("letters/_44.wav", testing_support::Wave(Bytes(120, static_cast<char>(kComma))));
    dir.Write("letters/_1.wav", testing_support::Riff(testing_support::Chunk("fmt ", "")));  // no data chunk
    diphone::DiphoneDbName = "DIFONES2";
    diphone::DiphoneSetParams(400, 0, 100);
    speech::ConnectOwnVoice();  // the speech layer's player takes the full buffers, as in the program
    ASSERT_EQ(diphone::DiphoneInit(dir.path() + "/letters", dir.path() + "/units"), 0);
  }
  void TearDown() override {
    diphone::DiphoneDone();
    diphone::DiphoneSetParams(400, 0, 100);
    SoundTest::TearDown();
  }
};

TEST_F(SynthesizerTest, CutsPhoneStringsIntoUnitsAndFallsBack) {
  struct Case {
    const char* phones;
    Runs sound;
  } cases[] = {
      {"[kA]", {{24, 1000}}},                       // stressed: whole unit
      {"[ka]", {{24, 600}}},                        // unstressed: the cut taken off
      {"[ka][kA]", {{24, 600}, {128, 100}, {24, 1000}}},  // one word pause between words
      {"[kA/ ki]", {{24, 1000}, {33, 600}}},        // a blank ends a unit without a pause
      {"[kE]", {{23, 180}, {21, 300}}},             // $KE missing: $K at 0.9, then $E
      {"[kE^]", {{23, 180}, {22, 300}}},            // $KECIRC missing: $K at 0.9, then $ECIRC
      {"[kA~]", {{25, 900}, {26, 90}}},             // $KATIL missing: $KACIRC, then cut $NN at 0.9
      {"[kI~]", {{33, 900}, {26, 90}}},             // after i the name without TIL is used
      {"[kasA]", {{20, 300}}},                      // $KAS missing and not a vowel: nothing
      {"[prA]", {{29, 200}, {30, 1000}}},           // a cluster loses its first consonant
      {"[tchA]", {{34, 800}}},                      // tch stays together
      {"[kAy]", {{24, 600}, {28, 600}}},            // glide: the vowel at 0.6, then the pair
      {"[kA~w]", {{25, 600}, {27, 600}}},           // nasal diphthong: closed vowel, then the pair
      {"[As]", {{20, 210}, {32, 300}}},             // final s: the rest at 0.7
      {"[kArr]", {{24, 1000}, {31, 300}}},
      {"[kAs]", {{24, 1000}, {32, 300}}},           // a final consonant on its own
      {"[ /_a]", {{kLetterA, 250}}},                // spelled letter from its file
      {"[ /_a][ /_b]", {{kLetterA, 250}, {128, 100}, {kLetterB, 150}}},
      {"[ /_,]", {{128, 4000}}},
      {"[ /_.]", {{128, 8000}}},
      {"[ /_:]", {{128, 8000}}},
      {"[ /_;]", {{128, 6000}}},
      {"[A][ /_,][A]", {{20, 300}, {128, 4200}, {20, 300}}},
      {"[ /_z]", {}},                               // no letter file, name of 3: nothing
      {"[lOngesa]", {{35, 100}}},                   // an eight-character name
      // A unit is ended by a slash once it holds more than eight characters; that end counts
      // as the end of a word.
      {"[_a/_a/_a/_a/_a/_b]", {{kLetterA, 250}, {128, 100}, {kLetterB, 150}}},
      {"[_a/_a/_a/_a/_e]", {{kLetterA, 250}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Speak(c.phones), c.sound) << "phones " << c.phones;
  }
}

TEST_F(SynthesizerTest, MissingShortNamesBecomeNoise) {
  for (const char* phones : {"[m]", "[ /_\x01]"}) {  // $M, and _1 whose file has no data
    const auto bytes = SpeakToBuffers(phones);
    const Runs sound = RunsOf(bytes);
    ASSERT_EQ(bytes.size(), 300u) << phones;
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b >= 88 && b <= 167; }));
    EXPECT_GT(sound.size(), 20u) << "noise should vary";
  }
}

TEST_F(SynthesizerTest, PunctuationIsALetterWhenAsked) {
  EXPECT_EQ(Speak("[ /_,]", true), (Runs{{kComma, 120}}));
}

TEST_F(SynthesizerTest, CutMinimumAndWordPauseFollowTheSettings) {
  struct Case {
    int cut, minimum, pause;
    const char* phones;
    Runs sound;
  } cases[] = {
      {400, 0, 100, "[ka]", {{24, 600}}},
      {1200, 0, 100, "[ka]", {}},              // cut beyond the unit: nothing left
      {1200, 250, 100, "[ka]", {{24, 250}}},   // but not below the minimum
      {1200, 5000, 100, "[ka]", {{24, 1000}}}, // a minimum above the unit keeps the unit
      {400, 0, 100, "[ s]", {{32, 300}}},       // two-character names are never cut
      {0, 0, 250, "[ka][ka]", {{24, 1000}, {128, 200}, {24, 1000}}},  // whole blocks of 100
      {0, 0, -100, "[ka][ka]", {{24, 2000}}},
      {-500, 0, 0, "[ka]", {{24, 1000}}},      // never more than the unit itself
  };
  for (const Case& c : cases) {
    diphone::DiphoneSetParams(c.cut, c.minimum, c.pause);
    EXPECT_EQ(Speak(c.phones), c.sound) << c.cut << " " << c.minimum << " " << c.pause << " " << c.phones;
  }
}

TEST_F(SynthesizerTest, SoundReachesTheDevice) {
  platform::CaptureClear();
  diphone::DiphoneSpeak("[ka][kA]", false);
  const auto& blocks = Record().blocks;
  ASSERT_EQ(blocks.size(), 1u);  // one buffer, played once
  const auto bytes = platform::CapturedBytes();
  ASSERT_GE(bytes.size(), 1700u);
  const Runs start = RunsOf(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 1650));
  EXPECT_EQ(start, (Runs{{24, 600}, {128, 100}, {24, 950}}));
}

TEST_F(SynthesizerTest, LongTextPlaysInSeveralFullBuffers) {
  std::string phones;
  for (int i = 0; i < 70; ++i) phones += "[kA]";
  EXPECT_EQ(SpeakToBuffers(phones).size(), 70u * 1000u + 69u * 100u);
  for (const auto& buffer : handedBuffers) EXPECT_LT(buffer.size(), 64000u - 44u);
  ASSERT_EQ(handedBuffers.size(), 2u);
  platform::CaptureClear();
  diphone::DiphoneSpeak(phones, false);
  const auto& blocks = Record().blocks;
  ASSERT_GE(blocks.size(), 2u);
  size_t total = 0;
  for (const auto& block : blocks) {
    EXPECT_LT(block.length, 64000u - 44u);
    EXPECT_EQ(block.format.samplesPerSecond, 11025u);
    EXPECT_EQ(block.format.bitsPerSample, 8);
    EXPECT_EQ(block.format.channels, 1);
    total += block.length;
  }
  EXPECT_EQ(total, handedBuffers[0].size() + handedBuffers[1].size());
}

TEST_F(SynthesizerTest, LetterFileLargerThanTheBufferIsPlayedWhole) {
  settings_.dir().Write("letters/_98.wav", testing_support::Wave(testing_support::Ramp8(70000)));
  const Bytes ramp = testing_support::Ramp8(70000);
  EXPECT_EQ(SpeakToBuffers("[ /_b]"), std::vector<uint8_t>(ramp.begin(), ramp.end()));
  EXPECT_EQ(handedBuffers.size(), 2u);
}

TEST_F(SynthesizerTest, WordsFromTheTranslatorSpeak) {
  // The test rules cut "aba" into the units "a" and "ba".
  EXPECT_EQ(diphone::TranslateToPhones("aba"), "[a/ b/a]");
  diphone::DiphoneSetParams(0, 0, 100);
  EXPECT_EQ(Speak(diphone::TranslateToPhones("a a")), (Runs{{20, 300}, {128, 100}, {20, 300}}));
}

TEST_F(SynthesizerTest, NothingPlaysBeforeInitOrAfterDone) {
  diphone::DiphoneDone();
  EXPECT_EQ(Speak("[kA]"), Runs{});
}

class DiphoneInitTest : public testing_support::SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    diphone::DiphoneDbName = "DIFONES2";
    const auto& dir = settings_.dir();
    WriteDatabase(dir, "DIFONES2", {{"$A", 300, 20}});
    dir.Write("units/regras.rgr", "(A)=a|\n");
    dir.Write("units/portug.exc", "");
    dir.Write("letters/_97.wav", testing_support::Wave(Bytes(10, 'x')));
  }
  void TearDown() override {
    diphone::DiphoneDone();
    platform::SetDataDir("");
    SoundTest::TearDown();
  }
  int InitWith(const std::string& letters, const std::string& units) {
    const std::string root = settings_.dir().path() + "/";
    settings_.UserIni("[TRADUTOR]\ndirLetras=" + root + letters + "\nDIRDIFONES=" + root + units + "\n");
    return speech::StartOwnVoice();
  }
  void Remove(const std::string& relative) { std::filesystem::remove(settings_.dir().path() + "/" + relative); }
};

TEST_F(DiphoneInitTest, ReportsWhatIsMissing) {
  diphone::FreeTranslationRules();
  EXPECT_EQ(InitWith("nowhere", "units"), 1);
  EXPECT_EQ(InitWith("letters", "nowhere"), 1);
  // Neither loaded the rules.
  EXPECT_EQ(diphone::TranslateToPhones("a"), "[ /_A]");
  EXPECT_EQ(InitWith("LETTERS\\", "Units/"), 0);  // either separator, any case
  EXPECT_EQ(diphone::TranslateToPhones("a"), "[a]");

  diphone::DiphoneDbName = "OTHER";
  EXPECT_EQ(InitWith("letters", "units"), 1);
  diphone::DiphoneDbName = "DIFONES2";
  Remove("units/DIFONES2.DIF");
  EXPECT_EQ(InitWith("letters", "units"), 1);
}

TEST_F(DiphoneInitTest, MissingRulesOrExceptionsGiveTwo) {
  Remove("units/portug.exc");
  EXPECT_EQ(InitWith("letters", "units"), 2);
  settings_.dir().Write("units/portug.exc", "");
  Remove("units/regras.rgr");
  EXPECT_EQ(InitWith("letters", "units"), 2);
}

TEST_F(DiphoneInitTest, DefaultsPointAtTheInstalledData) {
  const auto& dir = settings_.dir();
  for (const char* file : {"DIFONES2.IND", "DIFONES2.DIF", "regras.rgr", "portug.exc"}) {
    std::filesystem::create_directories(dir.path() + "/data/som/difones");
    std::filesystem::copy_file(dir.path() + "/units/" + file, dir.path() + "/data/som/difones/" + file);
  }
  std::filesystem::create_directories(dir.path() + "/data/som/letras");
  platform::SetDataDir(dir.path() + "/data");
  settings_.UserIni("");
  EXPECT_EQ(speech::StartOwnVoice(), 0);
  EXPECT_EQ(Speak("[A]"), (Runs{{20, 300}}));
}

}  // namespace
