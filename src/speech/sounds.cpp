// When speech is busy and how it stops, the beep and the click, and the sound-image header.
#include <random>

#include "console/keyboard.h"
#include "platform/messages.h"
#include "speech/speak.h"
#include "speech/state.h"
#include "speech/synth_select.h"
#include "speech/wave.h"

namespace speech {

uint8_t ClickSound[44 + kClickSamples];

namespace {

constexpr uint32_t kImageRate = 11025;
constexpr int kHeaderBytes = 44;
constexpr int kBeepSamples = 512;

void PutLe16(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value & 0xFF);
  at[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

void PutLe32(uint8_t* at, uint32_t value) {
  PutLe16(at, value & 0xFFFF);
  PutLe16(at + 2, value >> 16);
}

void PutName(uint8_t* at, const char* name) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(name[i]);
}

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

void MakeWaveHeader(uint8_t* image, uint32_t byteCount, uint32_t samplesPerSecond, uint16_t channels,
                    uint16_t bitsPerSample) {
  const uint32_t blockAlign = channels * (bitsPerSample / 8u);
  PutName(image, "RIFF");
  PutLe32(image + 4, byteCount + 36);
  PutName(image + 8, "WAVE");
  PutName(image + 12, "fmt ");
  PutLe32(image + 16, 16);
  PutLe16(image + 20, 1);  // PCM
  PutLe16(image + 22, channels);
  PutLe32(image + 24, samplesPerSecond);
  PutLe32(image + 28, samplesPerSecond * blockAlign);
  PutLe16(image + 32, blockAlign);
  PutLe16(image + 34, bitsPerSample);
  PutName(image + 36, "data");
  PutLe32(image + 40, byteCount);
}

void StopSpeech() {
  WaveStop();
  StopRequested = true;
  // The Portuguese voice (type 3) is always told to stop.
  if (SynthActive && (SynthBusy(0) || SynthType == 3)) SynthStop();
  platform::PostMessage(platform::Message{platform::kMsgSpeechWake, 0, 0});
}

bool SpeechBusy() {
  if (console::KeyPressed()) {
    StopSpeech();
    return false;
  }
  if (SynthActive) return WaveBusy() || SynthBusy(0);
  return WaveBusy();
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
  MakeWaveHeader(image, kBeepSamples, kImageRate, 1, 8);
  WavePlayBuffer(image, sizeof image);
  WaitWhileSpeechBusy();
}

void PlayClick() {
  WaitSynthDone();
  MakeWaveHeader(ClickSound, kClickSamples, kImageRate, 1, 8);
  WavePlayBuffer(ClickSound, sizeof ClickSound);
  WaitWhileSpeechBusy();
}

void PlayBufferWait(const uint8_t* image) {
  WaitSynthDone();
  WavePlayBuffer(image);
  WaitWhileSpeechBusy();
}

}  // namespace speech
