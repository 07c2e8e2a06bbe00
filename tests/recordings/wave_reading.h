// Reading the recordings back as the program does: a 44-byte header, then the samples: 8-bit
// mono 11025 Hz for the own voice's recordings, 16-bit mono 16000 Hz for the messages the
// Portuguese voice says.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace recordings_test {

struct WaveForm {
  uint32_t rate;
  uint16_t bits;
};
constexpr WaveForm kOwnVoiceForm{11025, 8};
constexpr WaveForm kPortugueseVoiceForm{16000, 16};

struct WaveFile {
  bool readable = false;
  std::string header_problem;    // empty when the header is the canonical one of the form asked for
  std::vector<uint8_t> samples;  // everything from byte 44 on, 16-bit samples as their 8-bit
                                 // counterparts (the high byte, 128 the zero line)
  std::vector<int16_t> pcm16;    // a 16-bit file's samples as written
};

WaveFile ReadWave(const std::string& path, WaveForm form = kOwnVoiceForm);

// Largest distance of a sample from silence (128).
int PeakDeviation(const std::vector<uint8_t>& samples);

// Loudness of the spoken part: RMS of the 10 ms frames within 20 dB of the loudest, in dB of
// full scale (measured independently of the builder's own 20 ms frames).
double SpokenLevelDb(const std::vector<uint8_t>& samples);

// Power of one frequency in the samples (Goertzel), relative to full scale.
double PowerAt(const std::vector<uint8_t>& samples, double hz, int rate);

}  // namespace recordings_test
