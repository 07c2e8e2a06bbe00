// Shortening mono sound by dropping every second pitch period.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sound/wave.h"

namespace {

// A voice stand-in: one loud sample every period samples from position 0, the rest at level.
std::vector<uint8_t> PulseTrain(uint32_t n, uint32_t period, uint8_t level = 128) {
  std::vector<uint8_t> samples(n, level);
  for (uint32_t i = 0; i < n; i += period) samples[i] = 255;
  return samples;
}

// What the cut keeps of a pulse train whose period lies inside the search windows: the part
// before the first peak, then from every second period the stretch from one peak to the
// next, both peaks included.
std::vector<uint8_t> KeptPeriods(const std::vector<uint8_t>& in, uint32_t start, uint32_t period,
                                 uint32_t window) {
  std::vector<uint8_t> out(in.begin(), in.begin() + start);
  for (uint32_t r = start; r + window < in.size(); r += 2 * period) {
    out.insert(out.end(), in.begin() + r + period, in.begin() + r + 2 * period + 1);
  }
  return out;
}

TEST(WaveCutPeriods, DropsEveryOtherPeriodWithTheConstantsOfTheRate) {
  const struct {
    uint32_t rate, n, period, start, window;
  } cases[] = {
      {11025, 4000, 100, 200, 2 * (80 + 50)},
      {22050, 8000, 400, 800, 2 * (320 + 200)},
      {16537, 8000, 400, 800, 2 * (320 + 200)},  // 11025 after WaveFast: the other constants
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    std::vector<uint8_t> samples = PulseTrain(c.n, c.period);
    const std::vector<uint8_t> expected = KeptPeriods(samples, c.start, c.period, c.window);
    const uint32_t kept = sound::WaveCutPeriods(samples.data(), c.n, 8, c.rate);
    ASSERT_EQ(kept, expected.size());
    EXPECT_EQ(std::vector<uint8_t>(samples.begin(), samples.begin() + kept), expected);
  }
}

TEST(WaveCutPeriods, RunsOnUntilTheCutEndsNearSilence) {
  // Nothing is quiet, so the rest after the last kept period is kept as well.
  std::vector<uint8_t> samples = PulseTrain(4000, 100, 200);
  const std::vector<uint8_t> original = samples;
  std::vector<uint8_t> expected = KeptPeriods(samples, 200, 100, 260);
  const uint32_t lastPeak = 200 + 2 * 100 * 18;  // r after the last pass
  expected.insert(expected.end(), original.begin() + lastPeak, original.end());
  const uint32_t kept = sound::WaveCutPeriods(samples.data(), 4000, 8, 11025);
  ASSERT_EQ(kept, expected.size());
  EXPECT_EQ(std::vector<uint8_t>(samples.begin(), samples.begin() + kept), expected);
}

TEST(WaveCutPeriods, SixteenBitSamplesBecomeUnsignedEightBit) {
  std::vector<uint8_t> samples = {0x00, 0x60, 0x00, 0x01, 0x00, 0xFF, 0x34, 0x80, 0xFF, 0x7F, 0x99};
  EXPECT_EQ(sound::WaveCutPeriods(samples.data(), 11, 16, 11025), 5u) << "short sound is not cut";
  EXPECT_EQ(std::vector<uint8_t>(samples.begin(), samples.begin() + 5),
            (std::vector<uint8_t>{0xE0, 0x81, 0x7F, 0x00, 0xFF}));
}

TEST(WaveCutPeriods, ShortSoundAndSoundWithoutPeaksStayInBounds) {
  // Just long enough to be cut, with a start window reaching past the end at other rates.
  for (uint32_t rate : {11025u, 22050u}) {
    std::vector<uint8_t> samples(1000, 128);
    samples[999] = 255;
    const uint32_t kept = sound::WaveCutPeriods(samples.data(), 1000, 8, rate);
    EXPECT_LE(kept, 1000u);
  }
  std::vector<uint8_t> short8(999, 77);
  EXPECT_EQ(sound::WaveCutPeriods(short8.data(), 999, 8, 11025), 999u);
  EXPECT_EQ(short8, std::vector<uint8_t>(999, 77));
}

}  // namespace
