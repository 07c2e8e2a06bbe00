#include "console/tone.h"

#include <cstddef>

#include "platform/audio.h"
#include "platform/wave_format.h"

namespace console {
namespace {

constexpr int kRate = 11025;
constexpr size_t kHeaderSize = 44;
constexpr uint8_t kLow = 96;
constexpr uint8_t kHigh = 160;
constexpr uint8_t kSilence = 128;

struct ToneState {
  std::vector<uint8_t> image;  // the image playing, empty when none
};
ToneState toneState;

}  // namespace

std::vector<uint8_t> MakeToneImage(int frequency) {
  if (frequency < 1 || frequency > kRate) return {};
  const int period = kRate / frequency;
  // A cycle writes period + 2 samples from its start; its last sample or two are written
  // over by the next cycle.
  std::vector<uint8_t> image(kHeaderSize + kRate + 2, kSilence);
  uint8_t* samples = image.data() + kHeaderSize;
  size_t end = 0;
  for (int64_t cycle = 0;; ++cycle) {
    const int64_t start = cycle * kRate / frequency;
    if (start > kRate - period) break;
    size_t at = static_cast<size_t>(start);
    for (int i = 0; i < period / 2 + 1; ++i) samples[at++] = kLow;
    for (int i = 0; i < period - period / 2 + 1; ++i) samples[at++] = kHigh;
    end = at;
  }
  samples[end - 1] = kSilence;
  image.resize(kHeaderSize + end);

  platform::WriteWaveHeader(image.data(), static_cast<uint32_t>(end), kRate, 1, 8);
  return image;
}

void PlayToneImage(int frequency) {
  if (!toneState.image.empty()) StopToneImage();
  std::vector<uint8_t> image = MakeToneImage(frequency);
  if (image.size() <= kHeaderSize) return;
  toneState.image = std::move(image);
  const platform::AudioFormat format{kRate, 8, 1};
  // No sound device: the tone is silent and only takes its time.
  platform::AudioStartLoop(toneState.image.data() + kHeaderSize,
                           static_cast<uint32_t>(toneState.image.size() - kHeaderSize), format);
}

void StopToneImage() {
  if (toneState.image.empty()) return;
  platform::AudioStopLoop();
  toneState.image.clear();
}

}  // namespace console
