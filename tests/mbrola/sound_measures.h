// Measures of rendered speech: pitch by autocorrelation, and the largest step between
// neighbouring samples.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace testing_support {

// The pitch (Hz) of samples [from, from + length) at rate, from the lag of the highest
// normalised autocorrelation between 50 and 500 Hz; 0 when nothing is periodic.
inline double PitchAt(const std::vector<int16_t>& samples, size_t from, size_t length, int rate) {
  const int shortest = rate / 500, longest = rate / 50;
  if (from + length + static_cast<size_t>(longest) > samples.size()) return 0;
  double best = 0.5;
  int bestLag = 0;
  std::vector<double> r(static_cast<size_t>(longest) + 2, 0.0);
  for (int lag = shortest; lag <= longest + 1; ++lag) {
    double xy = 0, xx = 0, yy = 0;
    for (size_t i = from; i < from + length; ++i) {
      const double x = samples[i], y = samples[i + static_cast<size_t>(lag)];
      xy += x * y;
      xx += x * x;
      yy += y * y;
    }
    r[static_cast<size_t>(lag)] = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
  }
  // The first strong peak, so a multiple of the period does not win by a hair.
  for (int lag = shortest + 1; lag <= longest; ++lag) {
    const double v = r[static_cast<size_t>(lag)];
    if (v > best && v >= r[static_cast<size_t>(lag - 1)] && v >= r[static_cast<size_t>(lag + 1)]) {
      if (v > 0.8) {
        bestLag = lag;
        break;
      }
      best = v;
      bestLag = lag;
    }
  }
  if (bestLag == 0) return 0;
  // Parabolic refinement of the peak.
  const double a = r[static_cast<size_t>(bestLag - 1)], b = r[static_cast<size_t>(bestLag)],
               c = r[static_cast<size_t>(bestLag + 1)];
  const double denominator = a - 2 * b + c;
  const double shift = denominator != 0 ? 0.5 * (a - c) / denominator : 0;
  return rate / (bestLag + shift);
}

// The largest |x[i + 1] - x[i]| for i in [from, to).
inline int LargestStep(const std::vector<int16_t>& samples, size_t from, size_t to) {
  int largest = 0;
  to = std::min(to, samples.size() > 0 ? samples.size() - 1 : 0);
  for (size_t i = from; i < to; ++i) largest = std::max(largest, std::abs(samples[i + 1] - samples[i]));
  return largest;
}

}  // namespace testing_support
