// The built voice data: the unit databases the default settings name, and what the rules and
// exception words make of common words.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "diphone/diphone.h"
#include "diphone/translator.h"

namespace {

// With KALIMO_TEST_DATA unset the prefix is empty, so the voice data is looked for relative to the
// working directory.
std::string DataDir() {
  const char* dir = std::getenv("KALIMO_TEST_DATA");
  return dir ? std::string(dir) + "/" : std::string();
}

// A file that cannot be opened reads as an empty string. SetUp relies on this to skip the tests,
// and an empty index fails the record count check below.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class VoiceDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    units_ = DataDir() + "som/difones";
    if (ReadFile(units_ + "/regras.rgr").empty()) GTEST_SKIP() << "no built voice data in " << units_;
    diphone::DiphoneDbName = "DIFONES2";
    ASSERT_EQ(diphone::DiphoneInit(units_, units_), 0);
  }
  void TearDown() override { diphone::DiphoneDone(); }
  std::string units_;
};

TEST_F(VoiceDataTest, DatabasesAreSortedAndInsideTheirData) {
  for (const char* base : {"DIFONES1", "DIFONES2", "DIFONES3"}) {
    const std::string index = ReadFile(units_ + "/" + base + ".IND");
    const std::string data = ReadFile(units_ + "/" + base + ".DIF");
    ASSERT_EQ(index.size() % 15, 0u) << base;
    ASSERT_GT(index.size() / 15, 400u) << base;
    std::string previous;
    // An index record takes 15 bytes: the name's length, eight bytes for the name, the sample
    // count in two bytes and the offset into the .DIF file in four, both with the low byte first.
    // Bytes 9 and 10 holding 0x2C and 0x01 give 300 samples.
    for (size_t at = 0; at < index.size(); at += 15) {
      // Without the cast, a byte above 127 could turn negative where char is signed and spoil the
      // sums below.
      const auto byte = [&](size_t i) { return static_cast<uint8_t>(index[at + i]); };
      const size_t length = byte(0);
      ASSERT_LE(length, 8u);
      const std::string name = index.substr(at + 1, length);
      // Strictly less, so a duplicate name fails as well as a misplaced one.
      EXPECT_LT(previous, name) << base << ": out of order";
      previous = name;
      const uint32_t samples = byte(9) | (byte(10) << 8);
      // The top byte is widened before its shift, since as an int a value above 127 would run into
      // the sign bit.
      const uint32_t offset = byte(11) | (byte(12) << 8) | (byte(13) << 16) | (static_cast<uint32_t>(byte(14)) << 24);
      EXPECT_GT(samples, 100u) << base << " " << name;
      // The sum is made in size_t, so a huge offset cannot wrap round in 32 bits and pass.
      ASSERT_LE(static_cast<size_t>(offset) + samples, data.size()) << base << " " << name;
      // Sound, not silence: some samples well away from the middle.
      int loud = 0;
      // Samples are unsigned with 128 as the middle: 119 and 137 count as loud, 120 and 136 do
      // not.
      for (uint32_t i = 0; i < samples; ++i) loud += std::abs(static_cast<uint8_t>(data[offset + i]) - 128) > 8;
      EXPECT_GT(loud, 10) << base << " " << name;
    }
  }
}

// The words are Windows-1252 bytes. A literal is split after an escape where the next letter, such
// as e, would be read as another hex digit.
TEST_F(VoiceDataTest, CommonWordsReadAsTheyAreSpoken) {
  struct Case {
    const char* word;
    const char* phones;
  } cases[] = {
      {"casa", "[ k/A/ z/a^]"},
      {"porta", "[ p/O/r/ t/a^]"},
      {"p\xE3o", "[ p/A~w]"},
      {"m\xE3" "e", "[ m/A~y]"},
      {"quando", "[ kw/A~/ d/u]"},
      {"leite", "[ l/E^/y/ tch/i]"},
      {"cidade", "[ s/i/ d/A/ dj/i]"},
      {"filho", "[ f/i/ lh/u]"},
      {"carro", "[ k/A/ rr/u]"},
      {"rato", "[ rr/A/ t/u]"},
      {"Brasil", "[ b/r/a/ z/I/w]"},
      {"exame", "[e^/ z/A/ m/i]"},
      {"t\xE1xi", "[ t/A/ ks/i]"},
      {"cantar", "[ k/a~/ t/A/r]"},
      {"tamb\xE9m", "[ t/a~/ b/E~y]"},
      {"sa\xEDram", "[ s/a/ I/ r/a~w]"},
      {"partiam", "[ p/a/r/ tch/I/ a~w]"},
      {"google", "[ g/U/ g/o^/w]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(diphone::TranslateToPhones(c.word), c.phones) << c.word;
  }
}

int noisyLookups = 0;
void CountNoise(std::string_view, int, diphone::LookupOutcome outcome) {
  noisyLookups += outcome == diphone::LookupOutcome::kNoise;
}
size_t samples = 0;
// Leaves 44 bytes of each buffer out of the count. The subtraction is unsigned, so a buffer must
// hold at least that many.
void CountSamples(const uint8_t*, size_t size) { samples += size - 44; }

TEST_F(VoiceDataTest, SearchResultTextSpeaksWithoutNoise) {
  const char* text =
      "Not\xED" "cias do Brasil e do mundo sobre pol\xEDtica, economia e esportes. Veja as "
      "previs\xF5" "es do tempo, os hor\xE1rios dos \xF4nibus e as receitas mais procuradas "
      "pelos usu\xE1rios do site na internet";
  // Both counters are globals that the hooks add to, so they are zeroed before speaking, and the
  // hooks are removed before the checks to keep later tests from counting.
  diphone::SetLookupObserver(CountNoise);
  diphone::SetBufferHook(CountSamples);
  noisyLookups = 0;
  samples = 0;
  diphone::DiphoneSpeak(diphone::TranslateToPhones(text), false);
  diphone::SetLookupObserver(nullptr);
  diphone::SetBufferHook(nullptr);
  EXPECT_EQ(noisyLookups, 0);
  EXPECT_GT(samples, 11025u * 5);  // some seconds of speech
}

}  // namespace
