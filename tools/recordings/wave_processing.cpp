/*
 * Processes sound as float samples, full scale being 1.0, from 16-bit input to the bytes of a mono
 * PCM wave file. Levelling works in steps: ActiveLevel measures the speech, NormaliseLevel applies
 * one gain to the whole sound, and LimitPeaks then takes down whatever that gain pushed over the
 * ceiling. Trimming compares samples with a fixed threshold, so its result depends on whether the
 * sound was levelled before. The functions share no state; only the half-rate filter is kept
 * between calls.
 */
#include "wave_processing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace recordings {
namespace {

constexpr double kPi = std::numbers::pi;

// Windowed-sinc low-pass (Blackman window) for the 22050 -> 11025 step: flat to about
// 4.4 kHz, more than 70 dB down from 5.5 kHz, so nothing folds back into the band.
std::vector<double> HalfRateFilter() {
  // An odd count puts the centre on a whole tap, number 50, so the filter delays by exactly 50
  // samples, which HalveRate can cancel.
  constexpr int kTaps = 101;
  constexpr double kCutoff = 4950.0 / 22050.0;  // cycles per input sample
  std::vector<double> taps(kTaps);
  double sum = 0;
  for (int i = 0; i < kTaps; ++i) {
    double m = i - (kTaps - 1) / 2.0;
    // At the centre the formula would be 0/0, so its limit is used.
    double sinc = m == 0 ? 2 * kCutoff : std::sin(2 * kPi * kCutoff * m) / (kPi * m);
    double window = 0.42 - 0.5 * std::cos(2 * kPi * i / (kTaps - 1)) +
                    0.08 * std::cos(4 * kPi * i / (kTaps - 1));
    taps[i] = sinc * window;
    sum += taps[i];
  }
  // Taps that add up to 1 leave the level of low frequencies unchanged.
  for (double& t : taps) t /= sum;
  return taps;
}

// Lowest byte first, whatever the machine's byte order: 11025 (0x2B11) in two bytes gives 0x11,
// 0x2B.
void AppendLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void AppendTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

}  // namespace

// Dividing by 32768 maps -32768 to -1.0 and 32767 to just under 1.0. ToPcm16 multiplies by the
// same number, so untouched samples come back exactly.
std::vector<float> FromPcm16(const std::vector<int16_t>& pcm) {
  std::vector<float> out(pcm.size());
  for (size_t i = 0; i < pcm.size(); ++i) out[i] = static_cast<float>(pcm[i] / 32768.0);
  return out;
}

// The filter is worked out only at every second input sample, since the others would be thrown
// away. Output sample i lies at input sample 2i, and an odd length rounds up: 5 samples give 3.
// Neighbours beyond either end count as silence.
std::vector<float> HalveRate(const std::vector<float>& samples) {
  static const std::vector<double> taps = HalfRateFilter();
  const long half = static_cast<long>(taps.size() / 2);
  const long n = static_cast<long>(samples.size());
  std::vector<float> out;
  out.reserve(samples.size() / 2 + 1);
  for (long centre = 0; centre < n; centre += 2) {
    double acc = 0;
    for (long j = 0; j < static_cast<long>(taps.size()); ++j) {
      long k = centre + half - j;
      if (k >= 0 && k < n) acc += taps[j] * samples[k];
    }
    out.push_back(static_cast<float>(acc));
  }
  return out;
}

// Root mean square over half-overlapping frames, leaving out the quiet ones so that pauses do not
// make speech measure softer than it is. Empty or fully silent sound gives 0. The rate must be at
// least 100, or the hop would be zero.
double ActiveLevel(const std::vector<float>& samples, int rate) {
  const size_t frame = static_cast<size_t>(rate / 50);  // 20 ms
  const size_t hop = frame / 2;
  std::vector<double> powers;
  for (size_t start = 0; start < samples.size(); start += hop) {
    size_t end = std::min(samples.size(), start + frame);
    double sum = 0;
    for (size_t i = start; i < end; ++i) sum += double(samples[i]) * samples[i];
    powers.push_back(sum / double(frame));  // a short last frame counts as partly silent
    if (end == samples.size()) break;
  }
  double loudest = 0;
  for (double p : powers) loudest = std::max(loudest, p);
  if (loudest <= 0) return 0;
  double sum = 0;
  int count = 0;
  for (double p : powers) {
    if (p >= loudest * 0.01) {  // within 20 dB
      sum += p;
      ++count;
    }
  }
  // The loudest frame passes its own test, so the count is at least 1.
  return std::sqrt(sum / count);
}

// Lowers the gain smoothly around samples above the ceiling; returns whether anything was changed.
// A sample of 1.25 under a ceiling of 1.0 needs a gain of 0.8.
bool LimitPeaks(std::vector<float>& samples, int rate, double ceiling) {
  const size_t n = samples.size();
  std::vector<double> gain(n, 1.0);
  bool acted = false;
  for (size_t i = 0; i < n; ++i) {
    double magnitude = std::fabs(samples[i]);
    if (magnitude > ceiling) {
      gain[i] = ceiling / magnitude;
      acted = true;
    }
  }
  if (!acted) return false;
  // Held at the lowest need within 2 ms on either side, so that the top of a wave is scaled
  // as a whole and not flattened sample by sample.
  const size_t hold = static_cast<size_t>(rate * 2 / 1000);
  // A second array, because lowering the gains in place would let each hold spread on from the
  // last.
  std::vector<double> held(n, 1.0);
  for (size_t i = 0; i < n; ++i) {
    if (gain[i] >= 1.0) continue;
    const size_t from = i >= hold ? i - hold : 0, to = std::min(n, i + hold + 1);
    for (size_t k = from; k < to; ++k) held[k] = std::min(held[k], gain[i]);
  }
  gain.swap(held);
  // The gain may rise by at most 1/release per sample after a peak and, seen backwards, by
  // at most 1/attack per sample before one; it never exceeds what each sample needs.
  const double release_step = 1.0 / (rate * 0.050);
  const double attack_step = 1.0 / (rate * 0.005);
  for (size_t i = 1; i < n; ++i) gain[i] = std::min(gain[i], gain[i - 1] + release_step);
  // Starts at the last sample but one; testing before the decrement lets the unsigned index stop
  // after 0.
  for (size_t i = n - 1; i-- > 0;) gain[i] = std::min(gain[i], gain[i + 1] + attack_step);
  for (size_t i = 0; i < n; ++i) samples[i] = static_cast<float>(samples[i] * gain[i]);
  return true;
}

// Returns whether peaks were limited. Silence also gives false and stays as it is, since no gain
// could bring it to the target. The level is not measured again after limiting, so a limited sound
// may end a little below the target.
bool NormaliseLevel(std::vector<float>& samples, int rate) {
  double level = ActiveLevel(samples, rate);
  if (level <= 0) return false;
  double gain = std::pow(10.0, kTargetLevelDb / 20.0) / level;
  for (float& s : samples) s = static_cast<float>(s * gain);
  return LimitPeaks(samples, rate, kPeakLimit);
}

std::vector<float> TrimSilence(const std::vector<float>& samples, int rate, float threshold) {
  auto loud = [&](float s) { return std::fabs(s) >= threshold; };
  auto first = std::find_if(samples.begin(), samples.end(), loud);
  // Nothing reaches the threshold: the empty result tells the caller that the sound is silent.
  if (first == samples.end()) return {};
  auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();  // one past
  // Margins kept around the loud part, where the sound has them: at 11025 Hz, 55 samples before
  // and 165 after.
  const long lead = rate * 5 / 1000, tail = rate * 15 / 1000;
  long begin = std::max(0L, static_cast<long>(first - samples.begin()) - lead);
  long end = std::min(static_cast<long>(samples.size()),
                      static_cast<long>(last - samples.begin()) + tail);
  std::vector<float> out(samples.begin() + begin, samples.begin() + end);

  // At most half the length, so the two fades cannot overlap. At 3 ms they are shorter than either
  // full margin and then leave the loud part alone. The first and last samples become zero, which
  // avoids a click.
  const long fade = std::min(static_cast<long>(out.size() / 2), static_cast<long>(rate * 3 / 1000));
  for (long i = 0; i < fade; ++i) {
    float g = static_cast<float>(0.5 - 0.5 * std::cos(kPi * i / fade));
    out[i] *= g;
    out[out.size() - 1 - i] *= g;
  }
  return out;
}

// Each sine has half the amplitude, so their sum stays within full scale. At 11025 Hz, 0.12 s
// gives 1323 samples.
std::vector<float> DualTone(double low_hz, double high_hz, double seconds, int rate) {
  const long count = std::lround(seconds * rate);
  const long fade = std::min(count / 2, static_cast<long>(rate * 5 / 1000));
  std::vector<float> out(count);
  for (long i = 0; i < count; ++i) {
    double t = double(i) / rate;
    double v = 0.5 * std::sin(2 * kPi * low_hz * t) + 0.5 * std::sin(2 * kPi * high_hz * t);
    // The distance to the nearer end, so one formula shapes both the rise and the fall.
    long edge = std::min(i, count - 1 - i);
    if (edge < fade) v *= 0.5 - 0.5 * std::cos(kPi * edge / fade);
    out[i] = static_cast<float>(v);
  }
  return out;
}

std::vector<uint8_t> ToUnsigned8(const std::vector<float>& samples) {
  std::vector<uint8_t> out;
  out.reserve(samples.size() + 1);
  for (float s : samples) {
    // Silence is 128 in 8-bit wave files. Full scale 1.0 would give 256, so it is clamped to 255.
    long v = std::lround(128.0 + double(s) * 128.0);
    out.push_back(static_cast<uint8_t>(std::clamp(v, 0L, 255L)));
  }
  // A RIFF chunk must take up an even number of bytes, so an odd length gets one more sample of
  // silence.
  if (out.size() % 2 != 0) out.push_back(128);
  return out;
}

std::vector<int16_t> ToPcm16(const std::vector<float>& samples) {
  std::vector<int16_t> out;
  out.reserve(samples.size());
  // 1.0 would give 32768, one more than 16 bits hold.
  for (float s : samples) out.push_back(static_cast<int16_t>(std::clamp(std::lround(double(s) * 32768.0), -32768L, 32767L)));
  return out;
}

namespace {

std::vector<uint8_t> WaveHeader(uint32_t dataBytes, int rate, int bits) {
  const uint32_t blockAlign = static_cast<uint32_t>(bits / 8);
  std::vector<uint8_t> out;
  // Room for the samples too, so that appending them does not reallocate.
  out.reserve(44 + dataBytes);
  AppendTag(out, "RIFF");
  // The RIFF size leaves out its own tag and size field: 44 header bytes less 8.
  AppendLe(out, dataBytes + 36, 4);
  AppendTag(out, "WAVE");
  AppendTag(out, "fmt ");
  AppendLe(out, 16, 4);
  AppendLe(out, 1, 2);  // PCM
  AppendLe(out, 1, 2);  // mono
  AppendLe(out, static_cast<uint32_t>(rate), 4);
  AppendLe(out, static_cast<uint32_t>(rate) * blockAlign, 4);  // bytes per second
  AppendLe(out, blockAlign, 2);
  AppendLe(out, static_cast<uint32_t>(bits), 2);
  AppendTag(out, "data");
  AppendLe(out, dataBytes, 4);
  return out;
}

}  // namespace

std::vector<uint8_t> WaveFileImage(const std::vector<uint8_t>& samples, int rate) {
  std::vector<uint8_t> out = WaveHeader(static_cast<uint32_t>(samples.size()), rate, 8);
  out.insert(out.end(), samples.begin(), samples.end());
  return out;
}

// The data size is in bytes, two for each sample, and so is even without padding.
std::vector<uint8_t> WaveFileImage(const std::vector<int16_t>& samples, int rate) {
  std::vector<uint8_t> out = WaveHeader(static_cast<uint32_t>(samples.size() * 2), rate, 16);
  for (int16_t s : samples) AppendLe(out, static_cast<uint16_t>(s), 2);
  return out;
}

}  // namespace recordings
