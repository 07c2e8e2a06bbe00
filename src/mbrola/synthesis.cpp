#include "mbrola/synthesis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "mbrola/database.h"

namespace mbrola {
namespace {

constexpr int kMaxHalfWindow = 1024;  // longest period a window may span, in samples
constexpr int kWindowTable = 2048;
constexpr double kLowestPitch = 30;
constexpr double kHighestPitch = 800;

struct PlacedPhone {
  std::string name;
  int64_t start = 0;
  int64_t end = 0;
  int64_t Middle() const { return start + (end - start) / 2; }
};

struct PitchPoint {
  double time = 0;  // output sample
  double hertz = 0;
};

struct SynthState {
  // The utterance.
  std::vector<PlacedPhone> phones;
  std::vector<PitchPoint> pitch;
  double milliseconds = 0;  // sum of the durations so far
  size_t nextDiphone = 0;   // diphone k joins phones[k - 1] and phones[k]
  double nextMark = 0;      // output time of the next window
  // Windows overlap-added and not yet final; acc[0] is output sample accBase.
  std::vector<float> acc;
  int64_t accBase = 0;
  // Final samples waiting to be read.
  std::vector<int16_t> out;
  size_t outRead = 0;
  // Settings.
  uint32_t rate = 16000;
  uint32_t pendingRate = 16000;
  bool missingAreErrors = true;
  float volume = 1.0f;
};

SynthState synth;

const std::array<float, kWindowTable>& HannTable() {
  static const std::array<float, kWindowTable> table = [] {
    std::array<float, kWindowTable> t{};
    for (int i = 0; i < kWindowTable; ++i) {
      t[static_cast<size_t>(i)] = static_cast<float>(0.5 - 0.5 * std::cos(2 * M_PI * i / (kWindowTable - 1)));
    }
    return t;
  }();
  return table;
}

void StartUtterance() {
  synth.phones.clear();
  synth.pitch.clear();
  synth.milliseconds = 0;
  synth.nextDiphone = 0;
  synth.nextMark = 0;
  synth.acc.clear();
  synth.accBase = 0;
  synth.rate = synth.pendingRate;
}

double PitchAt(double time) {
  const auto& p = synth.pitch;
  if (p.empty()) return DatabaseDefaultPitch();
  if (time <= p.front().time) return p.front().hertz;
  if (time >= p.back().time) return p.back().hertz;
  auto after = std::upper_bound(p.begin(), p.end(), time, [](double t, const PitchPoint& q) { return t < q.time; });
  auto before = after - 1;
  const double span = after->time - before->time;
  if (span <= 0) return after->hertz;
  return before->hertz + (after->hertz - before->hertz) * (time - before->time) / span;
}

// Moves every sample before upTo from the accumulator to the output.
void Finalize(int64_t upTo) {
  if (upTo <= synth.accBase) return;
  const auto count = static_cast<size_t>(upTo - synth.accBase);
  if (synth.acc.size() < count) synth.acc.resize(count, 0.0f);
  for (size_t i = 0; i < count; ++i) {
    const float value = std::clamp(synth.acc[i] * synth.volume, -32768.0f, 32767.0f);
    synth.out.push_back(static_cast<int16_t>(std::lrint(value)));
  }
  synth.acc.erase(synth.acc.begin(), synth.acc.begin() + static_cast<std::ptrdiff_t>(count));
  synth.accBase = upTo;
}

// Adds the two-period window of the diphone around position at output time t. A window
// that would run past either end of the diphone's samples is narrowed on that side, so it
// still falls to zero there instead of stopping at full height (a click).
void AddWindow(const Diphone& d, int64_t center, int period, int64_t t, float scale) {
  const int half = std::clamp(period, 1, kMaxHalfWindow);
  const int64_t before = std::min<int64_t>(half, center);  // samples of the left half
  const int64_t after = std::min<int64_t>(half, static_cast<int64_t>(d.length) - center);
  const int64_t first = std::max<int64_t>(-before, synth.accBase - t);
  const int64_t last = after;  // exclusive
  if (first >= last) return;
  const int64_t needed = t + last - synth.accBase;
  if (static_cast<int64_t>(synth.acc.size()) < needed) synth.acc.resize(static_cast<size_t>(needed), 0.0f);
  const auto& hann = HannTable();
  // Each half of the table (rising, then falling) stretched over its half of the window.
  const double rise = before > 0 ? static_cast<double>(kWindowTable - 1) / (2 * before) : 0;
  const double fall = after > 0 ? static_cast<double>(kWindowTable - 1) / (2 * after) : 0;
  float* dst = synth.acc.data() + (t - synth.accBase);
  const int16_t* src = d.samples + center;
  for (int64_t i = first; i < last; ++i) {
    const double x = i < 0 ? (i + before) * rise : (kWindowTable - 1) / 2.0 + i * fall;
    const auto w = hann[static_cast<size_t>(x)];
    dst[i] += static_cast<float>(src[i]) * w * scale;
  }
}

// The pitch mark to take near position a of the diphone: the nearest one, or, where its
// window would not fit inside the diphone (at either end, where the diphone was cut), the
// nearest one inward whose window does; that period is then repeated, as at any change of
// pitch. None fits in a diphone shorter than two periods: the nearest, narrowed.
const PitchMark* MarkNear(const Diphone& d, double a) {
  const PitchMark* marks = d.marks;
  const size_t count = d.markCount;
  const auto before = [](const PitchMark& m, double pos) { return m.position < pos; };
  size_t j = static_cast<size_t>(std::lower_bound(marks, marks + count, a, before) - marks);
  if (j == count || (j > 0 && a - marks[j - 1].position < marks[j].position - a)) --j;
  const auto fits = [&](size_t k) {
    const uint32_t half = std::clamp<uint32_t>(marks[k].period, 1, kMaxHalfWindow);
    return marks[k].position >= half && marks[k].position + half <= d.length;
  };
  const uint32_t middle = d.length / 2;
  if (marks[j].position < middle) {
    for (size_t k = j; k < count && marks[k].position <= middle; ++k) {
      if (fits(k)) return &marks[k];
    }
  } else {
    for (size_t k = j + 1; k-- > 0 && marks[k].position >= middle;) {
      if (fits(k)) return &marks[k];
    }
  }
  return &marks[j];
}

// Renders diphone k over its stretch of output time.
bool RenderDiphone(size_t k, std::string& error, std::string& warning) {
  const size_t n = synth.phones.size();
  const bool atStart = k == 0;
  const bool atEnd = k == n;
  const int64_t total = n ? synth.phones.back().end : 0;
  const int64_t segStart = atStart ? 0 : synth.phones[k - 1].Middle();
  const int64_t boundary = atStart ? 0 : synth.phones[k - 1].end;
  const int64_t segEnd = atEnd ? total : synth.phones[k].Middle();
  if (segEnd <= segStart) return true;
  const std::string& left = atStart ? std::string("_") : synth.phones[k - 1].name;
  const std::string& right = atEnd ? std::string("_") : synth.phones[k].name;
  const Diphone* d = FindDiphone(left, right);
  if (!d || d->length == 0) {
    if (!atStart && !atEnd) {
      const std::string message = "Unknown diphone " + left + "-" + right;
      if (synth.missingAreErrors) {
        error = message;
        return false;
      }
      warning = message;
    }
    synth.nextMark = std::max(synth.nextMark, static_cast<double>(segEnd));  // silence
    return true;
  }
  const double leftOut = static_cast<double>(boundary - segStart);
  const double rightOut = static_cast<double>(segEnd - boundary);
  const double defaultPeriod = static_cast<double>(DatabaseSampleRate()) / DatabaseDefaultPitch();
  while (synth.nextMark < static_cast<double>(segEnd)) {
    const double tau = synth.nextMark - static_cast<double>(segStart);
    double a;  // the matching position in the diphone
    if (tau < leftOut) {
      a = tau / leftOut * d->boundary;
    } else {
      a = d->boundary + (rightOut > 0 ? (tau - leftOut) / rightOut : 0.0) * (d->length - d->boundary);
    }
    int64_t center = std::clamp<int64_t>(std::llround(a), 0, static_cast<int64_t>(d->length) - 1);
    int period = static_cast<int>(std::lround(defaultPeriod));
    bool voiced = false;
    if (d->markCount > 0) {
      const PitchMark* j = MarkNear(*d, a);
      center = j->position;
      period = j->period;
      voiced = j->voiced;
    }
    double step = period;
    float scale = 1.0f;
    if (voiced) {
      const double hz = std::clamp(PitchAt(synth.nextMark), kLowestPitch, kHighestPitch);
      step = synth.rate / hz;
      scale = static_cast<float>(std::min(1.0, step / period));
    }
    AddWindow(*d, center, period, std::llround(synth.nextMark), scale);
    synth.nextMark += std::max(step, 1.0);
  }
  Finalize(std::llround(synth.nextMark) - kMaxHalfWindow - 1);
  return true;
}

// The pitch over diphone k is known once a target lies at or after its end.
bool PitchKnownThrough(size_t k) {
  return !synth.pitch.empty() && synth.pitch.back().time >= static_cast<double>(synth.phones[k].Middle());
}

}  // namespace

void SynthReset() {
  synth.rate = synth.pendingRate;
  StartUtterance();
  synth.out.clear();
  synth.outRead = 0;
}

bool SynthAddPhone(const PhoneLine& phone, std::string& error, std::string& warning) {
  PlacedPhone placed;
  placed.name = phone.name;
  const double msToSamples = synth.rate / 1000.0;
  placed.start = std::llround(synth.milliseconds * msToSamples);
  synth.milliseconds += phone.milliseconds;
  placed.end = std::llround(synth.milliseconds * msToSamples);
  for (const PitchTarget& target : phone.targets) {
    const double time = placed.start + (placed.end - placed.start) * target.percent / 100.0;
    if (!synth.pitch.empty() && time < synth.pitch.back().time) continue;  // keeps the contour in time order
    synth.pitch.push_back({time, target.hertz});
  }
  synth.phones.push_back(std::move(placed));
  // A missing diphone is told at the line that makes it, not when it comes to be rendered.
  const size_t n = synth.phones.size();
  if (n >= 2 && !FindDiphone(synth.phones[n - 2].name, synth.phones[n - 1].name)) {
    const std::string message = "Unknown diphone " + synth.phones[n - 2].name + "-" + synth.phones[n - 1].name;
    if (synth.missingAreErrors) {
      error = message;
      StartUtterance();
      return false;
    }
    warning = message;
  }
  while (synth.nextDiphone < synth.phones.size() && PitchKnownThrough(synth.nextDiphone)) {
    if (!RenderDiphone(synth.nextDiphone, error, warning)) {
      StartUtterance();
      return false;
    }
    ++synth.nextDiphone;
  }
  return true;
}

bool SynthFlush(std::string& error, std::string& warning) {
  bool ok = true;
  if (!synth.phones.empty()) {
    for (; synth.nextDiphone <= synth.phones.size(); ++synth.nextDiphone) {
      if (!RenderDiphone(synth.nextDiphone, error, warning)) {
        ok = false;
        break;
      }
    }
    if (ok) {
      const int64_t total = synth.phones.back().end;
      Finalize(total);
    }
  }
  StartUtterance();
  return ok;
}

int SynthRead(int16_t* samples, int count) {
  if (!samples || count <= 0) return 0;
  const size_t ready = synth.out.size() - synth.outRead;
  const size_t n = std::min(ready, static_cast<size_t>(count));
  std::copy_n(synth.out.begin() + static_cast<std::ptrdiff_t>(synth.outRead), n, samples);
  synth.outRead += n;
  if (synth.outRead == synth.out.size()) {
    synth.out.clear();
    synth.outRead = 0;
  }
  return static_cast<int>(n);
}

void SynthSetMissingDiphonesAreErrors(bool errors) { synth.missingAreErrors = errors; }

void SynthSetVolume(float ratio) {
  if (std::isfinite(ratio) && ratio >= 0) synth.volume = ratio;
}

float SynthVolume() { return synth.volume; }

void SynthSetRate(uint32_t samplesPerSecond) {
  synth.pendingRate = samplesPerSecond;
  if (synth.phones.empty()) synth.rate = samplesPerSecond;
}

uint32_t SynthRate() { return synth.pendingRate; }

}  // namespace mbrola
