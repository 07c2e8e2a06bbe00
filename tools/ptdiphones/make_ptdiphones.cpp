// Builds the Portuguese voice's diphone database for our renderer with eSpeak NG's
// Brazilian-Portuguese voice.
//
//   make_ptdiphones DATABASE DIPHONE_LIST
//
// Every diphone of the voice's phone set is spoken inside a carrier word at a flat pitch,
// cut from the middle of its first phone to the middle of its second at the voice's phoneme
// events, resampled to 16000 Hz, given pitch marks and levelled so that the halves of a phone
// meet at the same loudness in every diphone. DIPHONE_LIST names each diphone built, one per
// line ("a b SAMPLES BOUNDARY"). A diphone the voice does not say as asked is left out (and
// counted); the voice's front end then puts a filler phone in its place.
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "mbrola/database_format.h"
#include "pitch_marks.h"

namespace {

constexpr int kVoiceRate = 22050;
constexpr int kRate = 16000;
constexpr int kPauseSamples = 320;  // 20 ms of silence for each half of a pause
constexpr double kPeakLevel = 0.6;  // loudest sample of the database, of full scale

struct PhoneSpec {
  const char* name;    // ours
  const char* espeak;  // eSpeak NG's mnemonic; empty for the pause
  bool vowel;
};

// The phone set of the voice's letter-to-phone rules.
constexpr PhoneSpec kPhones[] = {
    {"_", "", false},     {"a", "a", true},     {"@", "&", true},     {"e", "e", true},     {"eh", "E", true},
    {"i", "i", true},     {"o", "o", true},     {"oh", "O", true},    {"u", "u", true},     {"an", "&~", true},
    {"en", "e~", true},   {"in", "i~", true},   {"on", "o~", true},   {"un", "u~", true},   {"y", "j", false},
    {"w", "w", false},    {"p", "p", false},    {"b", "b", false},    {"t", "t", false},    {"d", "d", false},
    {"k", "k", false},    {"g", "g", false},    {"f", "f", false},    {"v", "v", false},    {"s", "s", false},
    {"z", "z", false},    {"x", "S", false},    {"j", "Z", false},    {"m", "m", false},    {"n", "n", false},
    {"nh", "n^", false},  {"l", "l", false},    {"lh", "l^", false},  {"r", "*", false},    {"rr", "x", false},
    {"r2", "x", false},   {"s2", "s", false},   {"tch", "tS", false}, {"dj", "dZ", false},
};

struct Event {
  std::string name;
  int sample;
};

struct Utterance {
  std::vector<int16_t> samples;
  std::vector<Event> events;
};

Utterance* current = nullptr;

int Collect(short* samples, int count, espeak_EVENT* events) {
  if (samples && count > 0) current->samples.insert(current->samples.end(), samples, samples + count);
  for (espeak_EVENT* e = events; e && e->type != espeakEVENT_LIST_TERMINATED; ++e) {
    if (e->type != espeakEVENT_PHONEME) continue;
    char name[9] = {};
    std::memcpy(name, e->id.string, 8);
    current->events.push_back({name, e->sample});
  }
  return 0;
}

Utterance Speak(const std::string& phonemes) {
  Utterance u;
  current = &u;
  const std::string text = "[[" + phonemes + "]]";
  espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_AUTO | espeakPHONEMES, nullptr, nullptr);
  espeak_Synchronize();
  current = nullptr;
  return u;
}

// Pauses and the voice's syllable joins are not phones of ours.
bool IsPhoneEvent(const Event& e) { return !e.name.empty() && e.name[0] != '_' && e.name != ";"; }

// 22050 -> 16000 Hz: windowed sinc, cut off below the new Nyquist frequency. 320 output
// samples span exactly 441 input ones, so the filter has 320 phases, worked out once.
std::vector<float> Resample(const std::vector<int16_t>& in) {
  constexpr int kHalfTaps = 24;
  constexpr int kPhases = 320, kStep = 441;
  constexpr double kCutoff = 7200.0 / kVoiceRate;
  static const std::vector<float> kernel = [] {
    std::vector<float> k(static_cast<size_t>(kPhases) * 2 * kHalfTaps);
    for (int phase = 0; phase < kPhases; ++phase) {
      const double frac = static_cast<double>(phase) * kStep / kPhases - (phase * kStep / kPhases);
      for (int t = 0; t < 2 * kHalfTaps; ++t) {
        const double x = (t - kHalfTaps + 1) - frac;
        const double sinc = x == 0 ? 2 * kCutoff : std::sin(2 * M_PI * kCutoff * x) / (M_PI * x);
        const double window = 0.5 + 0.5 * std::cos(M_PI * x / kHalfTaps);
        k[static_cast<size_t>(phase * 2 * kHalfTaps + t)] = static_cast<float>(sinc * window / 32768.0);
      }
    }
    return k;
  }();
  const size_t count = in.size() * kPhases / kStep;
  std::vector<float> out(count);
  for (size_t n = 0; n < count; ++n) {
    const long base = static_cast<long>(n * kStep / kPhases);
    const float* k = &kernel[(n % kPhases) * 2 * kHalfTaps];
    const long first = base - kHalfTaps + 1;
    float acc = 0;
    for (int t = 0; t < 2 * kHalfTaps; ++t) {
      const long j = first + t;
      if (j >= 0 && j < static_cast<long>(in.size())) acc += in[static_cast<size_t>(j)] * k[t];
    }
    out[n] = acc;
  }
  return out;
}

int ToRate(int voiceSample) { return static_cast<int>(std::lround(voiceSample * static_cast<double>(kRate) / kVoiceRate)); }

struct Cut {
  std::vector<float> samples;
  int boundary = 0;
  std::vector<mbrola::PitchMark> marks;
};

struct Carrier {
  std::string text;                   // eSpeak NG phonemes, with the stress mark
  std::vector<std::string> expected;  // the phone events it must give
  size_t first = 0;                   // where the diphone's first phone is among them
};

// The diphone in a carrier word: a stressed syllable before it, an open one after it. The
// second carrier uses another consonant, for the few the voice changes in the first.
Carrier MakeCarrier(const PhoneSpec& x, const PhoneSpec& y, bool second) {
  const std::string c = second ? "p" : "t";
  Carrier carrier;
  if (x.espeak[0] == '\0') {
    carrier.text = y.vowel ? "'" + std::string(y.espeak) + c + "a" : std::string(y.espeak) + "'a";
    carrier.expected = y.vowel ? std::vector<std::string>{y.espeak, c, "a"} : std::vector<std::string>{y.espeak, "a"};
    return carrier;
  }
  carrier.text = x.vowel ? c + "'" : c + "'a";
  carrier.expected = x.vowel ? std::vector<std::string>{c} : std::vector<std::string>{c, "a"};
  carrier.first = carrier.expected.size();
  carrier.text += x.espeak;
  carrier.expected.push_back(x.espeak);
  if (y.espeak[0] != '\0') {
    carrier.text += y.espeak;
    carrier.expected.push_back(y.espeak);
    carrier.text += y.vowel ? c + "a" : "a";
    if (y.vowel) carrier.expected.push_back(c);
    carrier.expected.push_back("a");
  }
  return carrier;
}

float At(const std::vector<float>& signal, int i) {
  return i >= 0 && i < static_cast<int>(signal.size()) ? signal[static_cast<size_t>(i)] : 0.0f;
}

// Speaks the carrier and cuts the diphone out; false when the voice did not say its phones.
bool CutDiphone(const PhoneSpec& x, const PhoneSpec& y, const Carrier& carrier, int nominalPeriod, Cut& cut) {
  const Utterance u = Speak(carrier.text);
  std::vector<size_t> phones;  // indices of the phone events
  for (size_t i = 0; i < u.events.size(); ++i) {
    if (IsPhoneEvent(u.events[i])) phones.push_back(i);
  }
  if (phones.size() != carrier.expected.size()) return false;
  for (size_t k = 0; k < phones.size(); ++k) {
    if (u.events[phones[k]].name != carrier.expected[k]) return false;
  }
  const std::vector<float> signal = Resample(u.samples);
  const int length = static_cast<int>(signal.size());
  auto startOf = [&](size_t event) { return std::clamp(ToRate(u.events[event].sample), 0, length); };
  // A phone ends where the next event (phone, join or pause) begins.
  auto endOf = [&](size_t event) {
    return event + 1 < u.events.size() ? std::clamp(ToRate(u.events[event + 1].sample), 0, length) : length;
  };
  const bool pauseFirst = x.espeak[0] == '\0';
  const bool pauseSecond = y.espeak[0] == '\0';
  int begin, boundary, end;
  if (pauseFirst) {
    const size_t second = phones[0];
    boundary = startOf(second);
    begin = boundary - kPauseSamples;
    end = (boundary + endOf(second)) / 2;
  } else {
    const size_t first = phones[carrier.first];
    begin = (startOf(first) + endOf(first)) / 2;
    if (pauseSecond) {
      boundary = endOf(first);
      end = boundary + kPauseSamples;
    } else {
      const size_t second = phones[carrier.first + 1];
      boundary = startOf(second);
      end = (boundary + endOf(second)) / 2;
    }
  }
  if (end <= begin || boundary < begin || boundary > end) return false;
  cut.samples.clear();
  for (int i = begin; i < end; ++i) {
    // The pause halves are silence, whatever the voice put there.
    const bool silent = (pauseFirst && i < boundary) || (pauseSecond && i >= boundary);
    cut.samples.push_back(silent ? 0.0f : At(signal, i));
  }
  cut.boundary = boundary - begin;
  std::vector<float> padded(cut.samples);
  cut.marks = ptdiphones::FindPitchMarks(padded, 0, static_cast<int>(padded.size()), nominalPeriod);
  return true;
}

double EdgeLevel(const std::vector<float>& samples, bool atStart, int span) {
  const int n = static_cast<int>(samples.size());
  span = std::min(span, n);
  if (span <= 0) return 0;
  double sum = 0;
  for (int i = 0; i < span; ++i) {
    const float v = samples[static_cast<size_t>(atStart ? i : n - 1 - i)];
    sum += v * v;
  }
  return std::sqrt(sum / span);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_ptdiphones DATABASE DIPHONE_LIST\n");
    return 2;
  }
  const auto started = std::chrono::steady_clock::now();
  if (espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_PHONEME_EVENTS | espeakINITIALIZE_DONT_EXIT) !=
      kVoiceRate) {
    std::fprintf(stderr, "make_ptdiphones: eSpeak NG did not start at %d Hz\n", kVoiceRate);
    return 1;
  }
  if (espeak_SetVoiceByName("pt-br") != EE_OK) {
    std::fprintf(stderr, "make_ptdiphones: no Brazilian-Portuguese voice\n");
    return 1;
  }
  espeak_SetSynthCallback(Collect);
  espeak_SetParameter(espeakRATE, 150, 0);
  espeak_SetParameter(espeakPITCH, 55, 0);
  espeak_SetParameter(espeakRANGE, 0, 0);  // flat pitch: every diphone at the same period

  // The voice's period, from a long open vowel.
  const Utterance vowel = Speak("'a:a:a:");
  const std::vector<float> vowelSignal = Resample(vowel.samples);
  const size_t middle = vowelSignal.size() / 2;
  const std::vector<float> steady(vowelSignal.begin() + static_cast<long>(middle / 2),
                                  vowelSignal.begin() + static_cast<long>(middle + middle / 2));
  const int period = ptdiphones::MeasurePeriod(steady, kRate / 400, kRate / 60);
  if (period <= 0) {
    std::fprintf(stderr, "make_ptdiphones: cannot find the voice's pitch\n");
    return 1;
  }

  mbrola::DatabaseContent db;
  db.sampleRate = kRate;
  db.defaultPitch = static_cast<uint16_t>(std::lround(static_cast<double>(kRate) / period));
  std::vector<Cut> cuts;
  std::vector<std::pair<const PhoneSpec*, const PhoneSpec*>> names;
  std::vector<std::string> missing;
  for (const PhoneSpec& x : kPhones) {
    for (const PhoneSpec& y : kPhones) {
      Cut cut;
      if (x.espeak[0] == '\0' && y.espeak[0] == '\0') {
        cut.samples.assign(2 * kPauseSamples, 0.0f);
        cut.boundary = kPauseSamples;
        cut.marks = ptdiphones::FindPitchMarks(cut.samples, 0, 2 * kPauseSamples, period);
      } else if (!CutDiphone(x, y, MakeCarrier(x, y, false), period, cut) &&
                 !CutDiphone(x, y, MakeCarrier(x, y, true), period, cut)) {
        missing.push_back(std::string(x.name) + "-" + y.name);
        continue;
      }
      cuts.push_back(std::move(cut));
      names.push_back({&x, &y});
    }
  }

  // Level every phone's halves to the phone's average loudness at the cut, with a gain that
  // moves smoothly across each diphone, so that diphones meet at the same loudness.
  const int span = 2 * period;
  std::map<std::string, std::pair<double, int>> levels;
  for (size_t i = 0; i < cuts.size(); ++i) {
    auto& l = levels[names[i].first->name];
    l.first += EdgeLevel(cuts[i].samples, true, span);
    ++l.second;
    auto& r = levels[names[i].second->name];
    r.first += EdgeLevel(cuts[i].samples, false, span);
    ++r.second;
  }
  float peak = 0;
  for (size_t i = 0; i < cuts.size(); ++i) {
    auto gainFor = [&](const char* phone, double edge) {
      const auto& l = levels[phone];
      const double wanted = l.second ? l.first / l.second : 0;
      return edge > 1e-4 && wanted > 1e-4 ? std::clamp(wanted / edge, 0.5, 2.0) : 1.0;
    };
    const double g0 = gainFor(names[i].first->name, EdgeLevel(cuts[i].samples, true, span));
    const double g1 = gainFor(names[i].second->name, EdgeLevel(cuts[i].samples, false, span));
    auto& s = cuts[i].samples;
    for (size_t k = 0; k < s.size(); ++k) {
      const double t = s.size() > 1 ? static_cast<double>(k) / (s.size() - 1) : 0;
      s[k] = static_cast<float>(s[k] * (g0 + (g1 - g0) * t));
      peak = std::max(peak, std::fabs(s[k]));
    }
  }
  const double scale = peak > 0 ? kPeakLevel * 32767.0 / peak : 1.0;

  std::string list = ";diphones of the Portuguese voice: first phone, second phone, samples, boundary\r\n";
  for (size_t i = 0; i < cuts.size(); ++i) {
    mbrola::DiphoneData d;
    d.left = names[i].first->name;
    d.right = names[i].second->name;
    for (float v : cuts[i].samples) d.samples.push_back(static_cast<int16_t>(std::lround(std::clamp(v * scale, -32767.0, 32767.0))));
    d.boundary = static_cast<uint32_t>(cuts[i].boundary);
    d.marks = std::move(cuts[i].marks);
    list += d.left + " " + d.right + " " + std::to_string(d.samples.size()) + " " + std::to_string(d.boundary) + "\r\n";
    db.diphones.push_back(std::move(d));
  }
  db.info = "Brazilian-Portuguese diphones spoken by eSpeak NG (pt-br), " + std::to_string(db.diphones.size()) +
            " diphones, 16000 Hz, pitch " + std::to_string(db.defaultPitch) + " Hz";
  std::ofstream(argv[1], std::ios::binary) << mbrola::SerializeDatabase(db);
  std::ofstream(argv[2], std::ios::binary) << list;
  espeak_Terminate();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("make_ptdiphones: %zu diphones (%zu left out), pitch %u Hz, %.1f s\n", db.diphones.size(), missing.size(),
              db.defaultPitch, seconds);
  for (const std::string& name : missing) std::printf("make_ptdiphones: left out %s\n", name.c_str());
  return 0;
}
