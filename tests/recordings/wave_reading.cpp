/*
 * Loads a recording and measures it, so that tests can judge what the builder wrote. ReadWave
 * checks the header against the wanted form but fills the samples even when a field is wrong, so
 * header_problem carries the verdict. The measuring functions take only the 8-bit samples around
 * 128, so both forms share the same arithmetic.
 */
#include "wave_reading.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>

namespace recordings_test {
namespace {

// Builds the value from the highest byte down: 0x11, 0x2B gives 0x2B11, which is 11025. The caller
// must keep at + bytes within b.
uint32_t Le(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

std::string CheckHeader(const std::vector<uint8_t>& b, WaveForm form) {
  // Comes first because the checks below read fixed offsets up to byte 43.
  if (b.size() < 44) return "shorter than its header";
  auto tag = [&](size_t at, const char* text) { return std::memcmp(&b[at], text, 4) == 0; };
  if (!tag(0, "RIFF") || !tag(8, "WAVE") || !tag(12, "fmt ") || !tag(36, "data"))
    return "not a canonical RIFF/WAVE header";
  const uint32_t count = Le(b, 40, 4);
  if (Le(b, 16, 4) != 16) return "fmt chunk is not 16 bytes";
  if (Le(b, 20, 2) != 1) return "not PCM";
  if (Le(b, 22, 2) != 1) return "not mono";
  const uint32_t block = form.bits / 8u;
  if (Le(b, 24, 4) != form.rate) return "not " + std::to_string(form.rate) + " samples per second";
  if (Le(b, 28, 4) != form.rate * block || Le(b, 32, 2) != block) return "wrong byte rate or block size";
  if (Le(b, 34, 2) != form.bits) return "not " + std::to_string(form.bits) + " bits per sample";
  if (count % block != 0) return "data count is not a whole number of samples";
  // The RIFF size leaves out the file's first 8 bytes: 6 data bytes make it 42.
  if (Le(b, 4, 4) != count + 36) return "RIFF size does not match the data";
  if (b.size() != 44 + size_t(count)) return "file length is not 44 + data count";
  if (count == 0) return "no samples";
  return "";
}

}  // namespace

WaveFile ReadWave(const std::string& path, WaveForm form) {
  WaveFile wave;
  std::ifstream in(path, std::ios::binary);
  if (!in) return wave;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  wave.readable = true;
  wave.header_problem = CheckHeader(bytes, form);
  if (bytes.size() <= 44) return wave;
  if (form.bits == 16) {
    // i stands on the high byte of each pair, so a lone byte at the end is dropped.
    for (size_t i = 45; i < bytes.size(); i += 2) {
      // Flipping the top bit turns the signed high byte into an unsigned one: 0x00 becomes 128,
      // 0xFF becomes 127.
      wave.samples.push_back(static_cast<uint8_t>(bytes[i] ^ 0x80));
      wave.pcm16.push_back(static_cast<int16_t>(bytes[i - 1] | bytes[i] << 8));
    }
  } else {
    wave.samples.assign(bytes.begin() + 44, bytes.end());
  }
  return wave;
}

int PeakDeviation(const std::vector<uint8_t>& samples) {
  int peak = 0;
  for (uint8_t s : samples) peak = std::max(peak, std::abs(int(s) - 128));
  return peak;
}

double SpokenLevelDb(const std::vector<uint8_t>& samples) {
  constexpr size_t kFrame = 110;  // 10 ms
  std::vector<double> powers;
  for (size_t start = 0; start + kFrame <= samples.size(); start += kFrame) {
    double sum = 0;
    for (size_t i = start; i < start + kFrame; ++i) {
      double v = (int(samples[i]) - 128) / 128.0;
      sum += v * v;
    }
    powers.push_back(sum / kFrame);
  }
  double loudest = powers.empty() ? 0 : *std::max_element(powers.begin(), powers.end());
  // Pure silence, or less than one whole frame, has no logarithm to take.
  if (loudest <= 0) return -200;
  double sum = 0;
  int count = 0;
  for (double p : powers) {
    // A hundredth of the power is 20 dB down; the loudest frame itself passes, so count is at
    // least 1.
    if (p >= loudest / 100) {
      sum += p;
      ++count;
    }
  }
  return 10 * std::log10(sum / count);
}

double PowerAt(const std::vector<uint8_t>& samples, double hz, int rate) {
  const double coefficient = 2 * std::cos(2 * std::numbers::pi * hz / rate);
  double s1 = 0, s2 = 0;
  for (uint8_t sample : samples) {
    double s0 = (int(sample) - 128) / 128.0 + coefficient * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
  // Dividing by the squared length makes recordings of different lengths comparable: a full-scale
  // sine at hz gives about 0.25. The samples must not be empty.
  return power / (double(samples.size()) * samples.size());
}

}  // namespace recordings_test
