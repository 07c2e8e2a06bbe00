// When speech is busy and how it stops, the beep and the click, and the sound-image header.
#include <cmath>
#include <numbers>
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
uint8_t WaitingSound[44 + 2 * kWaitingSoundSamples];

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

// A tick rather than a beep: it starts at once and fades within its 40 ms, so it neither
// clicks nor sounds like the beep that ends a page of results.
bool PrepareWaitingSound() {
  constexpr double kPeak = 32767.0 / 8;
  constexpr double kToneHz = 1500.0;
  constexpr double kFadeSamples = kWaitingSoundSamples / 5.0;
  uint8_t* samples = WaitingSound + kHeaderBytes;
  for (int i = 0; i < kWaitingSoundSamples; ++i) {
    const double attack = std::min(1.0, i / 16.0);
    const double value = kPeak * attack * std::exp(-i / kFadeSamples) *
                         std::sin(2 * std::numbers::pi * kToneHz * i / kWaitingSoundRate);
    const auto sample = static_cast<int16_t>(std::lround(value));
    samples[2 * i] = static_cast<uint8_t>(sample & 0xFF);
    samples[2 * i + 1] = static_cast<uint8_t>((sample >> 8) & 0xFF);
  }
  sound::MakeWaveHeader(WaitingSound, 2 * kWaitingSoundSamples, kWaitingSoundRate, 1, 16);
  return true;
}
const bool waitingSoundPrepared = PrepareWaitingSound();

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

void PlayWaitingSound() {
  WaitSynthDone();
  sound::WavePlayBuffer(WaitingSound, sizeof WaitingSound);
  WaitWhileSpeechBusy();
}

void PlayBufferWait(const uint8_t* image) {
  WaitSynthDone();
  sound::WavePlayBuffer(image);
  WaitWhileSpeechBusy();
}

}  // namespace speech
