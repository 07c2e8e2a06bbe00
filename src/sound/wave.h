// The wave player: every sample the program plays itself goes through its four blocks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sound {

extern bool WaveFast;  // play at one and a half times the sample rate
extern bool WaveCut;   // mono: 16 to 8 bits and every second pitch period dropped

constexpr uint32_t kWaveBlockBytes = 65534;  // one block, and the file reader's piece
extern int WavePending;                      // blocks queued and not yet reported done (0 ... 4)

// 0 played or stopped by a key, -1 not playable or cut short, otherwise the device's error.
int WavePlayFile(std::string_view path);
// Queues an in-memory RIFF/WAVE image and returns while it plays. The image's own RIFF size
// bounds it; the second form also never reads past imageSize bytes.
void WavePlayBuffer(const uint8_t* image);
void WavePlayBuffer(const uint8_t* image, size_t imageSize);
bool WaveBusy();
void WaveStop();

// What a RIFF/WAVE image holds. Parsing needs no device.
struct WaveImage {
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  uint32_t samplesPerSecond = 0;
  uint16_t channels = 0;
  uint16_t bitsPerSample = 0;
};
// False when the image is not RIFF/WAVE ("RIFF" at 0, "fmt " at 12), has no "data" chunk
// within its RIFF size and imageSize, or holds a format the player cannot play.
bool WaveParseImage(const uint8_t* image, size_t imageSize, WaveImage& out);
// Formats the player accepts from files and images: 8 or 16 bits, 1 or 2 channels,
// 1000 ... 192000 samples per second.
bool WaveFormatPlayable(uint32_t samplesPerSecond, uint16_t bitsPerSample, uint16_t channels);

// Mono samples shortened in place by dropping every second pitch period; 16-bit samples are
// first reduced to unsigned 8 bits. n is in bytes; the result is the new length in samples.
uint32_t WaveCutPeriods(uint8_t* samples, uint32_t n, int bitsPerSample, uint32_t samplesPerSecond);

}  // namespace sound
