// The console's tones: the square-wave image and what reaches the sound device when the
// Braille mode changes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "console/console.h"
#include "console/console_fixture.h"
#include "console/keyboard.h"
#include "console/tone.h"
#include "platform/audio.h"
#include "platform/audio_capture.h"
#include "platform/backend.h"
#include "platform/headless_backend.h"

namespace {

uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Cycles per second of a square wave of 96s and 160s at 11025 samples per second.
double Frequency(const std::vector<uint8_t>& samples) {
  int rises = 0;
  for (size_t i = 1; i < samples.size(); ++i) rises += samples[i - 1] == 96 && samples[i] == 160;
  return rises * 11025.0 / samples.size();
}

TEST(ToneImage, IsAOneSecondSquareWaveWithItsWaveHeader) {
  for (int frequency : {100, 400, 800, 1600}) {
    const std::vector<uint8_t> image = console::MakeToneImage(frequency);
    ASSERT_GT(image.size(), 44u);
    const uint8_t* h = image.data();
    const uint32_t dataSize = static_cast<uint32_t>(image.size() - 44);
    EXPECT_EQ(std::memcmp(h, "RIFF", 4), 0);
    EXPECT_EQ(Le32(h + 4), dataSize + 36);
    EXPECT_EQ(std::memcmp(h + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(Le32(h + 16), 16u);
    EXPECT_EQ(Le16(h + 20), 1);
    EXPECT_EQ(Le16(h + 22), 1);
    EXPECT_EQ(Le32(h + 24), 11025u);
    EXPECT_EQ(Le32(h + 28), 11025u);
    EXPECT_EQ(Le16(h + 32), 1);
    EXPECT_EQ(Le16(h + 34), 8);
    EXPECT_EQ(std::memcmp(h + 36, "data", 4), 0);
    EXPECT_EQ(Le32(h + 40), dataSize);

    const std::vector<uint8_t> samples(image.begin() + 44, image.end());
    const int period = 11025 / frequency;
    // The last cycle starts at most 11025 - period samples in and is period + 2 long.
    EXPECT_LE(samples.size(), 11027u);
    EXPECT_GT(samples.size(), 11025u - period);
    EXPECT_EQ(samples.back(), 128);
    for (size_t i = 0; i + 1 < samples.size(); ++i) ASSERT_TRUE(samples[i] == 96 || samples[i] == 160) << i;
    EXPECT_NEAR(Frequency(samples), frequency, frequency * 0.01 + 1) << frequency;
    // Each cycle begins low: the first half-period plus one sample is 96.
    for (int i = 0; i <= period / 2; ++i) ASSERT_EQ(samples[static_cast<size_t>(i)], 96) << i;
    EXPECT_EQ(samples[static_cast<size_t>(period / 2 + 1)], 160);
  }
}

TEST(ToneImage, FrequenciesWithoutAWaveGiveNoImage) {
  for (int frequency : {0, -800, 11026, 1000000}) EXPECT_TRUE(console::MakeToneImage(frequency).empty()) << frequency;
  EXPECT_FALSE(console::MakeToneImage(11025).empty());
  EXPECT_FALSE(console::MakeToneImage(1).empty());
}

class ToneSoundTest : public testing_support::ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    platform::UseCaptureAudio();
    console::InitConsole();
    platform::CaptureClear();
  }
  // The frequencies of the loops played since the last call; each must have been stopped.
  static std::vector<int> Heard() {
    std::vector<int> heard;
    for (const platform::CapturedLoop& loop : platform::CapturedAudio().loops) {
      EXPECT_EQ(loop.format, (platform::AudioFormat{11025, 8, 1}));
      EXPECT_TRUE(loop.stopped);
      heard.push_back(static_cast<int>(Frequency(loop.samples) / 50 + 0.5) * 50);
    }
    platform::CaptureClear();
    return heard;
  }
};

TEST_F(ToneSoundTest, ModeKeysPlayTheirTonesOnTheSoundDevice) {
  const struct {
    uint32_t key;
    std::vector<int> tones;
  } steps[] = {
      {platform::vk::kF12, {}},  {platform::vk::kF11, {800, 1600}}, {platform::vk::kF11, {800, 400}},
      {platform::vk::kF11, {800, 1600}}, {platform::vk::kF12, {100}},
  };
  for (const auto& step : steps) {
    platform::HeadlessKeyDown(step.key, platform::kModCtrl | platform::kModAlt);
    console::PumpMessages();
    EXPECT_EQ(Heard(), step.tones);
  }
}

TEST_F(ToneSoundTest, ANewToneReplacesTheOneStillPlaying) {
  console::StartTone(800);
  console::StartTone(1600);
  ASSERT_EQ(platform::CapturedAudio().loops.size(), 2u);
  EXPECT_TRUE(platform::CapturedAudio().loops[0].stopped);
  EXPECT_FALSE(platform::CapturedAudio().loops[1].stopped);
  console::StopTone();
  EXPECT_TRUE(platform::CapturedAudio().loops[1].stopped);
  console::StopTone();  // nothing left to stop
  console::StartTone(0);  // no such wave: silence
  EXPECT_EQ(platform::CapturedAudio().loops.size(), 2u);
}

}  // namespace
