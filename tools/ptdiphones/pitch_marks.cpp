/*
 * Finds the period of voiced sound by comparing a signal with itself some samples later and taking
 * the lag that matches best. MeasurePeriod tries a wide range of lags over one steady sound; its
 * result can serve as the nominal period of FindPitchMarks, which steps through a signal and asks
 * LocalPeriod at each step how far on the next mark lies. Both share one correlation threshold for
 * voicing, and no state is kept between calls.
 */
#include "pitch_marks.h"

#include <algorithm>
#include <cmath>

namespace ptdiphones {
namespace {

constexpr double kVoicedCorrelation = 0.55;
constexpr double kVoicedLevel = 0.01;  // RMS below this is silence

// Normalised autocorrelation of signal[at, at + length) with itself lag samples later.
double Correlation(const std::vector<float>& signal, int at, int length, int lag) {
  // Nothing is bounds-checked here: callers keep at + length + lag within the signal.
  double xy = 0, xx = 0, yy = 0;
  for (int i = at; i < at + length; ++i) {
    const double x = signal[static_cast<size_t>(i)], y = signal[static_cast<size_t>(i + lag)];
    xy += x * y;
    xx += x * x;
    yy += y * y;
  }
  return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
}

// The local period near position, or 0 when the sound there is not voiced.
int LocalPeriod(const std::vector<float>& signal, int position, int nominal) {
  const int length = nominal * 2;
  // A nominal period of 192 gives lags 144 to 240, so half or double the period cannot be taken
  // for it.
  const int lowest = nominal * 3 / 4, highest = nominal * 5 / 4;
  const int at = std::clamp(position - length / 2, 0, std::max(0, static_cast<int>(signal.size()) - length - highest - 1));
  // For a nominal period of 192 this needs 384 + 240 + 1 = 625 samples; a shorter signal counts as
  // unvoiced.
  if (at + length + highest >= static_cast<int>(signal.size())) return 0;
  double energy = 0;
  for (int i = at; i < at + length; ++i) energy += signal[static_cast<size_t>(i)] * signal[static_cast<size_t>(i)];
  if (std::sqrt(energy / length) < kVoicedLevel) return 0;
  double best = kVoicedCorrelation;
  int period = 0;
  for (int lag = lowest; lag <= highest; ++lag) {
    const double r = Correlation(signal, at, length, lag);
    if (r > best) {
      best = r;
      period = lag;
    }
  }
  return period;
}

int HighestIn(const std::vector<float>& signal, int from, int to) {
  from = std::max(from, 0);
  to = std::min(to, static_cast<int>(signal.size()));
  int best = from;
  for (int i = from; i < to; ++i) {
    if (signal[static_cast<size_t>(i)] > signal[static_cast<size_t>(best)]) best = i;
  }
  return best;
}

}  // namespace

int MeasurePeriod(const std::vector<float>& samples, int shortest, int longest) {
  // Leaving longest samples free lets every lag be judged on the same window.
  const int length = static_cast<int>(samples.size()) - longest;
  if (length <= 0) return 0;
  double best = 0;
  int period = 0;
  for (int lag = shortest; lag <= longest; ++lag) {
    const double r = Correlation(samples, 0, length, lag);
    if (r > best) {
      best = r;
      period = lag;
    }
  }
  return best > kVoicedCorrelation ? period : 0;
}

std::vector<mbrola::PitchMark> FindPitchMarks(const std::vector<float>& signal, int begin, int end, int nominalPeriod) {
  std::vector<mbrola::PitchMark> marks;
  int position = begin;
  bool lastVoiced = false;
  int last = begin - nominalPeriod;
  while (position < end) {
    const int period = LocalPeriod(signal, position, nominalPeriod);
    int mark;
    if (period > 0) {
      // After a voiced mark the peak is sought about one period on (last 1000, period 100: samples
      // 1080 to 1120), which keeps to the same peak of each period. Otherwise a whole period is
      // searched.
      mark = lastVoiced ? HighestIn(signal, last + period * 4 / 5, last + period * 6 / 5 + 1)
                        : HighestIn(signal, position, position + period);
    } else {
      mark = position;
    }
    if (mark >= end) break;
    if (mark <= last) mark = last + 1;
    const int spacing = period > 0 ? period : nominalPeriod;
    marks.push_back({static_cast<uint32_t>(mark - begin), static_cast<uint16_t>(spacing), period > 0});
    lastVoiced = period > 0;
    last = mark;
    position = mark + spacing;
  }
  return marks;
}

}  // namespace ptdiphones
