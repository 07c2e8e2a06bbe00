// The beep, the click, the image header, and when speech counts as busy.
#include <gtest/gtest.h>

#include <set>

#include "console/keyboard.h"
#include "platform/headless_backend.h"
#include "sound/sound_fixture.h"
#include "sound/wave_header.h"
#include "speech/speak.h"

namespace testing_support {
namespace {

// Runs the speech module's beep, click, busy and stop calls against the capture sound device, then
// reads back the recorded blocks byte by byte. Keys and sound meet here: the headless keyboard
// queue is read by the console and by speech alike, so several tests check both what was played
// and which keys are left. A separate test compares the wave header with bytes written out by
// hand.
class SoundsTest : public SoundTest {};

TEST(MakeWaveHeader, WritesTheFortyFourByteHeader) {
  uint8_t image[44];
  // The arguments are data bytes, rate, channels and bits. The RIFF size is 1000 + 36 = 1036, as
  // it leaves out its own eight bytes; a frame is 2 * 16 / 8 = 4 bytes.
  sound::MakeWaveHeader(image, 1000, 22050, 2, 16);
  const Bytes expected = "RIFF" + Le32(1036) + "WAVE" + "fmt " + Le32(16) + Le16(1) + Le16(2) + Le32(22050) +
                         Le32(22050 * 4) + Le16(4) + Le16(16) + "data" + Le32(1000);
  EXPECT_EQ(Bytes(reinterpret_cast<char*>(image), 44), expected);
}

TEST_F(SoundsTest, BeepDiscardsTypeAheadAndSoundsInFull) {
  platform::HeadlessType("abc");
  speech::PlayBeep();
  EXPECT_FALSE(console::KeyPressed());
  ASSERT_EQ(Record().blocks.size(), 1u);
  const auto& block = Record().blocks[0];
  EXPECT_EQ(block.format, (platform::AudioFormat{11025, 8, 1}));
  EXPECT_FALSE(block.dropped);
  Bytes expected;
  for (int i = 0; i < 64; ++i) expected += Bytes{'\x80', '\x70', '\x60', '\x50', '\x40', '\x50', '\x60', '\x70'};
  // The pattern would end on 0x70, but the last byte of a short 8-bit block goes out as silence.
  expected.back() = '\x80';
  EXPECT_EQ(AsBytes(block.bytes), expected);
  EXPECT_FALSE(platform::AudioIsOpen()) << "the beep was waited for";
}

TEST_F(SoundsTest, ClickIsShortNoiseThenSilence) {
  speech::PlayClick();
  ASSERT_EQ(Record().blocks.size(), 1u);
  const Bytes played = AsBytes(Record().blocks[0].bytes);
  ASSERT_EQ(played.size(), 256u);
  std::set<uint8_t> noise;
  for (int i = 0; i < 64; ++i) {
    const auto sample = static_cast<uint8_t>(played[static_cast<size_t>(i)]);
    EXPECT_GE(sample, 128);
    // 128 is the zero line of unsigned 8-bit sound, so the noise only swings upwards.
    EXPECT_LE(sample, 187);
    noise.insert(sample);
  }
  EXPECT_GT(noise.size(), 10u) << "noise, not a constant";
  EXPECT_EQ(played.substr(64), Bytes(192, '\x80'));
}

TEST_F(SoundsTest, AWaitingKeySilencesTheClickAndStaysQueued) {
  platform::HeadlessChar('z');
  speech::PlayClick();
  EXPECT_TRUE(Record().blocks.empty());
  EXPECT_EQ(console::ReadKey(), 'z');
}

TEST_F(SoundsTest, SpeechBusyFollowsTheSoundUntilAKeyStopsEverything) {
  platform::CaptureSetAutoComplete(false);
  const Bytes image = Wave(Ramp8(2000));
  sound::WavePlayBuffer(Data(image));
  EXPECT_TRUE(speech::SpeechBusy());
  EXPECT_FALSE(speech::StopRequested);

  platform::HeadlessChar('q');
  // The busy query itself notices the key: this one call sets StopRequested, resets the device and
  // closes it.
  EXPECT_FALSE(speech::SpeechBusy());
  EXPECT_TRUE(speech::StopRequested);
  EXPECT_EQ(Record().resets, 1);
  EXPECT_FALSE(platform::AudioIsOpen());
  EXPECT_EQ(console::ReadKey(), 'q') << "the key is left for the program";
}

TEST_F(SoundsTest, StopSpeechPostsTheWakeUpMessage) {
  console::KeyPressed();  // the console is up and the queue is empty
  speech::StopSpeech();
  platform::Message message;
  bool woken = false;
  while (platform::PeekMessage(message)) woken = woken || message.id == platform::kMsgSpeechWake;
  EXPECT_TRUE(woken);
  EXPECT_TRUE(speech::StopRequested);
}

TEST_F(SoundsTest, PlayBufferWaitReturnsWhenTheSoundHasEnded) {
  // Set beforehand so that the false at the end proves the call cleared it.
  speech::SynthHandedText = true;
  const Bytes image = Wave(Ramp8(700));
  speech::PlayBufferWait(Data(image));
  EXPECT_EQ(Record().blocks.size(), 1u);
  EXPECT_EQ(sound::WavePending, 0);
  EXPECT_FALSE(platform::AudioIsOpen());
  EXPECT_FALSE(speech::SynthHandedText);
}

}  // namespace
}  // namespace testing_support
