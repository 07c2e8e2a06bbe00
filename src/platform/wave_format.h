// The byte layout of a PCM RIFF/WAVE image's header: the one writer of it, for every sound
// image the program builds (tones, beeps, synthesizer buffers, wave files).
#pragma once
#include <cstdint>

namespace platform {

constexpr uint32_t kWaveHeaderBytes = 44;

// Writes the 44-byte RIFF/WAVE header (PCM) at the start of image.
void WriteWaveHeader(uint8_t* image, uint32_t byteCount, uint32_t samplesPerSecond, uint16_t channels,
                     uint16_t bitsPerSample);

}  // namespace platform
