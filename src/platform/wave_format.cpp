/*
 * Fills in the 44 bytes that precede the samples of a PCM wave image, storing numbers low byte
 * first by shifts, whatever the host's byte order.
 */
#include "platform/wave_format.h"

namespace platform {
namespace {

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

}  // namespace

void WriteWaveHeader(uint8_t* image, uint32_t byteCount, uint32_t samplesPerSecond, uint16_t channels,
                     uint16_t bitsPerSample) {
  // Bytes per sample frame: 16-bit stereo gives 2 * 2 = 4, so 44100 frames a second make 176400
  // bytes.
  const uint32_t blockAlign = channels * (bitsPerSample / 8u);
  PutName(image, "RIFF");
  // The size leaves out the first 8 bytes: 44 - 8 = 36.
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

}  // namespace platform
