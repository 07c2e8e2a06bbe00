#include "wave_processing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace recordings {
namespace {

std::vector<float> Sine(double hz, double amplitude, int count, int rate) {
  std::vector<float> out(count);
  for (int i = 0; i < count; ++i)
    out[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * i / rate));
  return out;
}

double Rms(const std::vector<float>& s, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
  return std::sqrt(sum / double(to - from));
}

float Peak(const std::vector<float>& s) {
  float peak = 0;
  for (float v : s) peak = std::max(peak, std::fabs(v));
  return peak;
}

TEST(HalveRate, KeepsSpeechBandAndStopsWhatWouldFoldBack) {
  struct Case {
    double hz;
    double min_gain_db, max_gain_db;
  };
  const Case cases[] = {
      {300, -0.1, 0.1},
      {3000, -0.1, 0.1},
      {5800, -200, -40},  // would come back as 5225 Hz
      {7000, -200, -60},  // would come back as 4025 Hz
      {10000, -200, -60},
  };
  for (const Case& c : cases) {
    std::vector<float> out = HalveRate(Sine(c.hz, 0.5, 22050, 22050));
    ASSERT_EQ(out.size(), 11025u);
    // Away from the ends, where the filter sees only part of the signal.
    double gain_db = 20 * std::log10(Rms(out, 500, out.size() - 500) / (0.5 / std::sqrt(2.0)));
    EXPECT_GE(gain_db, c.min_gain_db) << c.hz << " Hz";
    EXPECT_LE(gain_db, c.max_gain_db) << c.hz << " Hz";
  }
}

TEST(NormaliseLevel, QuietAndLoudSpeechEndEquallyLoudWhateverThePauses) {
  // A word of 0.3 s; once alone and once between long pauses, once whispered.
  std::vector<float> word = Sine(220, 0.3, 3300, 11025);
  std::vector<float> paused(11025 * 2, 0.0f);
  std::copy(word.begin(), word.end(), paused.begin() + 8000);
  std::vector<float> quiet = Sine(220, 0.01, 3300, 11025);

  const double target = std::pow(10.0, kTargetLevelDb / 20.0);
  for (std::vector<float>* s : {&word, &paused, &quiet}) {
    EXPECT_FALSE(NormaliseLevel(*s, 11025));
    EXPECT_NEAR(ActiveLevel(*s, 11025), target, target * 0.02);
  }
  // Within half a decibel; a plain RMS over the whole file would differ by 13 dB here.
  EXPECT_NEAR(Rms(paused, 8000, 8000 + 3300) / Rms(word, 0, 3300), 1.0, 0.06)
      << "pauses must not make a recording louder";
}

TEST(NormaliseLevel, SilenceStaysSilent) {
  std::vector<float> silence(1000, 0.0f);
  EXPECT_FALSE(NormaliseLevel(silence, 11025));
  EXPECT_EQ(Peak(silence), 0.0f);
}

TEST(LimitPeaks, HoldsPeaksWithoutClippingOrClicks) {
  // A steady tone with a short burst four times as loud in the middle.
  std::vector<float> s = Sine(200, 0.25, 11025, 11025);
  for (int i = 5500; i < 5530; ++i) s[i] *= 4;
  const std::vector<float> before = s;

  EXPECT_TRUE(LimitPeaks(s, 11025, 0.9));
  EXPECT_LE(Peak(s), 0.9f + 1e-6f);
  // Around the top the wave is scaled as a whole, not flattened (which would be clipping).
  const int top = static_cast<int>(
      std::max_element(before.begin(), before.end(), [](float a, float b) {
        return std::fabs(a) < std::fabs(b);
      }) - before.begin());
  for (int i = top - 10; i <= top + 10; ++i)
    EXPECT_NEAR(s[i] / before[i], s[top] / before[top], 1e-4) << i;
  // Far from the burst nothing changes.
  for (int i : {0, 2000, 5000, 6400, 11000}) EXPECT_FLOAT_EQ(s[i], before[i]) << i;
  // The gain glides: no step between neighbouring samples of the untouched tone's size.
  double largest_step = 0;
  for (int i = 5000; i < 6200; ++i) {
    if (std::fabs(before[i]) < 0.05f || std::fabs(before[i - 1]) < 0.05f) continue;
    largest_step = std::max(largest_step, std::fabs(double(s[i]) / before[i] -
                                                    double(s[i - 1]) / before[i - 1]));
  }
  EXPECT_LT(largest_step, 0.02);

  std::vector<float> calm = Sine(200, 0.5, 1000, 11025);
  EXPECT_FALSE(LimitPeaks(calm, 11025, 0.9));
}

TEST(TrimSilence, CutsToTheSoundWithShortFadedMargins) {
  std::vector<float> s(11025, 0.0f);
  std::vector<float> burst = Sine(500, 0.5, 2205, 11025);
  std::copy(burst.begin(), burst.end(), s.begin() + 4000);

  std::vector<float> out = TrimSilence(s, 11025);
  // 5 ms kept before the sound, 15 ms after it.
  EXPECT_NEAR(double(out.size()), 2205 + 55 + 165, 3);
  EXPECT_NEAR(out.front(), 0.0f, 1e-6f);
  EXPECT_NEAR(out.back(), 0.0f, 1e-6f);
  EXPECT_GT(Peak(out), 0.49f);

  EXPECT_TRUE(TrimSilence(std::vector<float>(500, 0.001f), 11025).empty());
}

TEST(WaveFileImage, EightBitSamplesUnderTheCanonicalHeader) {
  std::vector<uint8_t> samples = ToUnsigned8({0.0f, 0.5f, -0.5f, 1.5f, -1.5f});
  // Odd counts get one silent sample, so that no RIFF pad byte follows the data.
  EXPECT_EQ(samples, (std::vector<uint8_t>{128, 192, 64, 255, 0, 128}));

  std::vector<uint8_t> image = WaveFileImage(samples, 11025);
  const uint8_t header[44] = {'R', 'I', 'F', 'F', 42, 0, 0, 0, 'W', 'A', 'V', 'E',
                              'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
                              0x11, 0x2B, 0, 0, 0x11, 0x2B, 0, 0, 1, 0, 8, 0,
                              'd', 'a', 't', 'a', 6, 0, 0, 0};
  ASSERT_EQ(image.size(), 50u);
  EXPECT_TRUE(std::equal(header, header + 44, image.begin()));
  EXPECT_TRUE(std::equal(samples.begin(), samples.end(), image.begin() + 44));
}

}  // namespace
}  // namespace recordings
