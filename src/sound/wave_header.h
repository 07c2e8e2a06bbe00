// The wave-header writer every voice and engine uses for the images it hands the wave player.
#pragma once
#include <cstdint>

#include "platform/wave_format.h"

namespace sound {

// Writes the 44-byte RIFF/WAVE header at the start of image.
inline void MakeWaveHeader(uint8_t* image, uint32_t byteCount, uint32_t samplesPerSecond, uint16_t channels,
                           uint16_t bitsPerSample) {
  platform::WriteWaveHeader(image, byteCount, samplesPerSecond, channels, bitsPerSample);
}

}  // namespace sound
