// The Portuguese voice's synthesizer as the program meets it: the binding loads our renderer
// from beside the program, opens the database the build made, and a short phrase is heard on
// the capture device.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/console_fixture.h"
#include "mbrola/sound_measures.h"
#include "platform/audio.h"
#include "platform/audio_capture.h"
#include "ptvoice/mbrola_binding.h"
#include "sound/wave.h"

namespace {

using testing_support::LargestStep;
using testing_support::PitchAt;

constexpr int kRate = 16000;

std::string OrevattsDir() {
  const char* dir = std::getenv("KALIMO_TEST_DATA");
  return dir ? std::string(dir) + "/orevatts/" : std::string();
}

std::vector<int16_t> AsSamples(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return samples;
}

double Milliseconds(const std::string& line) { return std::stod(line.substr(line.find(' ') + 1)); }

class VoiceTest : public testing_support::ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    database_ = OrevattsDir() + "br4";
    if (!std::ifstream(database_)) GTEST_SKIP() << "no built diphone database at " << database_;
    platform::UseCaptureAudio();
    sound::WaveStop();
    platform::CaptureClear();
    ASSERT_TRUE(ptvoice::MbrolaLoad()) << "our renderer beside the program";
    ASSERT_EQ(ptvoice::MbrolaInit(database_), 0);
    ptvoice::MbrolaSetNoError(1);
  }
  void TearDown() override {
    if (ptvoice::MbrolaLoaded()) ptvoice::MbrolaClose();
    ptvoice::MbrolaUnload();
    sound::WaveStop();
    platform::CaptureClear();
    ConsoleTest::TearDown();
  }
  std::string database_;
};

TEST_F(VoiceTest, APhraseIsHeardWithItsDurationsPitchAndSmoothJoins) {
  // "a casa amarela", as the voice's front end writes it.
  const std::vector<std::string> lines = {
      "_ 100",      ";a",         "a 110 50 120", "",           ";casa",       "k 70",          "a 220 20 130 80 125",
      "z 80",       "@ 110 50 110", "",          ";amarela",   "a 70 50 115", "m 70",          "a 80 50 118",
      "r 40",       "eh 200 20 135 90 120", "l 70", "@ 140 50 100", "_ 200", ""};
  ASSERT_TRUE(ptvoice::SynthesizeLines(lines));
  const auto& blocks = platform::CapturedAudio().blocks;
  ASSERT_FALSE(blocks.empty());
  for (const auto& block : blocks) {
    EXPECT_EQ(block.format.samplesPerSecond, 16000u);
    EXPECT_EQ(block.format.bitsPerSample, 16);
    EXPECT_EQ(block.format.channels, 1);
  }
  const auto out = AsSamples(platform::CapturedBytes());

  double ms = 0;
  std::vector<std::string> phones;
  std::vector<double> starts;
  for (const std::string& line : lines) {
    if (line.empty() || line[0] == ';') continue;
    phones.push_back(line);
    starts.push_back(ms);
    ms += Milliseconds(line);
  }
  // Within one period (of the voice's lowest pitch here, 100 Hz) per phone.
  EXPECT_NEAR(static_cast<double>(out.size()), ms * kRate / 1000, 160.0 * phones.size());

  // The stressed vowel of "casa", 220 ms from 130 Hz to 125 Hz: measured in its middle.
  const size_t casa = 3;
  ASSERT_EQ(phones[casa].substr(0, 5), "a 220");
  const auto middle = static_cast<size_t>((starts[casa] + 110) * kRate / 1000);
  EXPECT_NEAR(PitchAt(out, middle - 480, 960, kRate), 127.5, 127.5 * 0.05);

  // Speech, not silence, in every vowel.
  for (size_t k = 0; k < phones.size(); ++k) {
    if (phones[k][0] != 'a' && phones[k][0] != 'e' && phones[k][0] != '@') continue;
    const auto from = static_cast<size_t>(starts[k] * kRate / 1000);
    EXPECT_GT(LargestStep(out, from, from + 400), 200) << phones[k];
  }

  // Each join, in the middle of a phone, is no steeper than the diphones on either side.
  for (size_t k = 1; k + 1 < phones.size(); ++k) {
    SCOPED_TRACE(phones[k]);
    auto at = [&](size_t i) { return static_cast<size_t>((starts[i] + Milliseconds(phones[i]) / 2) * kRate / 1000); };
    const int join = LargestStep(out, at(k) - 2, at(k) + 2);
    const int inside = std::max(LargestStep(out, at(k - 1) + 8, at(k) - 8), LargestStep(out, at(k) + 8, at(k + 1) - 8));
    EXPECT_LE(join, inside);
  }
}

TEST_F(VoiceTest, EveryListedDiphoneIsInTheDatabase) {
  std::ifstream list(OrevattsDir() + "portug.dfn");
  ASSERT_TRUE(list);
  ptvoice::MbrolaSetNoError(0);  // a missing diphone is an error now
  int checked = 0;
  for (std::string line; std::getline(list, line);) {
    if (line.empty() || line[0] == ';') continue;
    std::istringstream fields(line);
    std::string first, second;
    fields >> first >> second;
    ASSERT_TRUE(ptvoice::SynthesizeLines({first + " 60", second + " 60"})) << first << "-" << second;
    sound::WaveStop();
    platform::CaptureClear();
    ++checked;
  }
  EXPECT_GT(checked, 1000);
}

}  // namespace
