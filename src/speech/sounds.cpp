// When speech is busy and how it stops, the beep and the click, and the sound-image header.
#include <random>

#include "console/keyboard.h"
#include "platform/messages.h"
#include "sound/wave.h"
#include "sound/wave_header.h"
#include "speech/speak.h"
#include "speech/state.h"
#include "speech/synth_select.h"

namespace speech {

uint8_t ClickSound[44 + kClickSamples];

namespace {

constexpr uint32_t kImageRate = 11025;
constexpr int kHeaderBytes = 44;
constexpr int kBeepSamples = 512;

// A short burst of noise: 64 samples of 128 + (0 ... 59), then silence.
bool PrepareClickSound() {
  std::minstd_rand random(std::random_device{}());
  std::uniform_int_distribution<int> noise(0, 59);
  uint8_t* samples = ClickSound + kHeaderBytes;
  for (int i = 0; i < kClickSamples; ++i) {
    samples[i] = static_cast<uint8_t>(i < 64 ? 128 + noise(random) : 128);
  }
  return true;
}
const bool clickPrepared = PrepareClickSound();

}  // namespace

void StopSpeech() {
  sound::WaveStop();
  StopRequested = true;
  if (SynthActive) SynthSilence();
  platform::PostMessage(platform::Message{platform::kMsgSpeechWake, 0, 0});
}

bool SpeechBusy() {
  if (console::KeyPressed()) {
    StopSpeech();
    return false;
  }
  if (SynthActive) return sound::WaveBusy() || SynthBusy(0);
  return sound::WaveBusy();
}

void WaitWhileSpeechBusy() {
  while (SpeechBusy()) platform::WaitMessage();
}

void WaitSynthDone() {
  if (SynthHandedText) WaitWhileSpeechBusy();
  SynthHandedText = false;
}

void FlushKeys() {
  while (console::KeyPressed()) console::ReadKey();
}

void PlayBeep() {
  WaitSynthDone();
  FlushKeys();  // type-ahead would cut the beep short
  static constexpr uint8_t kCycle[8] = {128, 112, 96, 80, 64, 80, 96, 112};
  uint8_t image[kHeaderBytes + kBeepSamples];
  for (int i = 0; i < kBeepSamples; ++i) image[kHeaderBytes + i] = kCycle[i % 8];
  image[kHeaderBytes + kBeepSamples - 1] = 128;
  sound::MakeWaveHeader(image, kBeepSamples, kImageRate, 1, 8);
  sound::WavePlayBuffer(image, sizeof image);
  WaitWhileSpeechBusy();
}

void PlayClick() {
  WaitSynthDone();
  sound::MakeWaveHeader(ClickSound, kClickSamples, kImageRate, 1, 8);
  sound::WavePlayBuffer(ClickSound, sizeof ClickSound);
  WaitWhileSpeechBusy();
}

void PlayBufferWait(const uint8_t* image) {
  WaitSynthDone();
  sound::WavePlayBuffer(image);
  WaitWhileSpeechBusy();
}

}  // namespace speech
