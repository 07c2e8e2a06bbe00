// Reading the recordings back as the program does: a 44-byte header, then 8-bit samples.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace recordings_test {

struct WaveFile {
  bool readable = false;
  std::string header_problem;    // empty when the header is the canonical 8-bit mono 11025 Hz one
  std::vector<uint8_t> samples;  // everything from byte 44 on
};

WaveFile ReadWave(const std::string& path);

// Largest distance of a sample from silence (128).
int PeakDeviation(const std::vector<uint8_t>& samples);

// Loudness of the spoken part: RMS of the 10 ms frames within 20 dB of the loudest, in dB of
// full scale (measured independently of the builder's own 20 ms frames).
double SpokenLevelDb(const std::vector<uint8_t>& samples);

// Power of one frequency in the samples (Goertzel), relative to full scale.
double PowerAt(const std::vector<uint8_t>& samples, double hz, int rate);

}  // namespace recordings_test
