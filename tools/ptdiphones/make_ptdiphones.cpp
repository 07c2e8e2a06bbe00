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
#include <optional>
#include <string>
#include <vector>

#include "mbrola/database_format.h"
#include "pitch_marks.h"

namespace {

constexpr int kVoiceRate = 22050;
constexpr int kRate = 16000;
constexpr int kPauseSamples = 320;  // 20 ms of silence for each half of a pause
constexpr double kPeakLevel = 0.6;  // loudest sample of the database, of full scale

// How a phone sits in a carrier word.
enum class Kind {
  kPause,
  kConsonant,
  kVowel,
  kReduced,     // an unstressed final vowel: said after a stressed syllable
  kNasalGlide,  // said only after a nasal vowel: see kGlideHosts
};

struct PhoneSpec {
  const char* name;                  // ours
  std::vector<const char*> espeak;   // eSpeak NG's phonemes that say it
  Kind kind;
};

// The phone set of the voice's letter-to-phone rules. A nasal vowel is said as eSpeak NG says
// it inside a word, its vowel and then the nasal murmur "N"; its diphones are cut in the
// middle of the vowel, so the murmur lies in the diphone towards the next phone.
const PhoneSpec kPhones[] = {
    {"_", {}, Kind::kPause},
    {"a", {"a"}, Kind::kVowel},          {"@", {"&"}, Kind::kReduced},       {"e", {"e"}, Kind::kVowel},
    {"eh", {"E"}, Kind::kVowel},         {"i", {"i"}, Kind::kVowel},         {"o", {"o"}, Kind::kVowel},
    {"oh", {"O"}, Kind::kVowel},         {"u", {"u"}, Kind::kVowel},         {"u2", {"U"}, Kind::kReduced},
    {"i2", {"y"}, Kind::kReduced},       {"an", {"&~", "N"}, Kind::kVowel},  {"en", {"eI", "N"}, Kind::kVowel},
    {"in", {"i", "N"}, Kind::kVowel},    {"on", {"o", "N"}, Kind::kVowel},   {"un", {"u~", "N"}, Kind::kVowel},
    {"wn", {"&U~"}, Kind::kNasalGlide},  {"yn", {"j"}, Kind::kNasalGlide},
    {"y", {"j"}, Kind::kConsonant},      {"w", {"w"}, Kind::kConsonant},     {"p", {"p"}, Kind::kConsonant},
    {"b", {"b"}, Kind::kConsonant},      {"t", {"t"}, Kind::kConsonant},     {"d", {"d"}, Kind::kConsonant},
    {"k", {"k"}, Kind::kConsonant},      {"g", {"g"}, Kind::kConsonant},     {"f", {"f"}, Kind::kConsonant},
    {"v", {"v"}, Kind::kConsonant},      {"s", {"s"}, Kind::kConsonant},     {"z", {"z"}, Kind::kConsonant},
    {"x", {"S"}, Kind::kConsonant},      {"j", {"Z"}, Kind::kConsonant},     {"m", {"m"}, Kind::kConsonant},
    {"n", {"n"}, Kind::kConsonant},      {"nh", {"n^"}, Kind::kConsonant},   {"l", {"l"}, Kind::kConsonant},
    {"lh", {"l^"}, Kind::kConsonant},    {"r", {"*"}, Kind::kConsonant},     {"rc", {"R"}, Kind::kConsonant},
    {"rr", {"x"}, Kind::kConsonant},
    {"r2", {"r"}, Kind::kConsonant},     {"s2", {"s"}, Kind::kConsonant},    {"tch", {"tS"}, Kind::kConsonant},
    {"dj", {"dZ"}, Kind::kConsonant},
};

// The nasal glides and the nasal vowels they follow, as eSpeak NG says the pair: "wn" (-ão)
// is the second half of its diphthong "&U~", whose first half is "an"; "yn" (-õe, -ãe) is the
// glide "j" after the nasal vowel itself.
struct GlideHost {
  const char* glide;
  const char* vowel;
  std::vector<const char*> espeak;  // the vowel and the glide together
  bool shared;                      // one eSpeak NG phoneme holds both
};
const GlideHost kGlideHosts[] = {
    {"wn", "an", {"&U~"}, true},
    {"yn", "on", {"o~", "j"}, false},
    {"yn", "an", {"&~", "j"}, false},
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
bool IsPhoneEvent(const Event& e) { return !e.name.empty() && e.name[0] != '_' && e.name != ";" && e.name != "-"; }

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

// A point in a carrier: a fraction of the way through one of its phone events.
struct At {
  size_t event = 0;
  double fraction = 0;
};

struct Carrier {
  std::string text;                   // eSpeak NG phonemes, with the stress mark
  std::vector<std::string> expected;  // the phone events it must give
  At begin, boundary, end;            // the diphone: middle of x, start of y, middle of y
  bool pauseFirst = false, pauseSecond = false;

  // Appends phonemes; the index of the first among the expected events.
  size_t Say(const std::vector<const char*>& phonemes) {
    const size_t first = expected.size();
    for (const char* p : phonemes) {
      text += p;
      expected.emplace_back(p);
    }
    return first;
  }
  void Stress() { text += "'"; }
};

const GlideHost* HostOf(const char* glide, const char* vowel) {
  for (const GlideHost& host : kGlideHosts) {
    if (std::strcmp(host.glide, glide) == 0 && (!vowel || std::strcmp(host.vowel, vowel) == 0)) return &host;
  }
  return nullptr;
}

bool Syllabic(Kind kind) { return kind == Kind::kVowel || kind == Kind::kReduced; }

// The diphone in a carrier word: a stressed syllable before it, an open one after it (a
// reduced vowel comes after the stressed syllable, as at the end of a word). The second
// carrier uses another consonant, for the few the voice changes in the first. Nothing for a
// pair the voice never says (a nasal glide after anything but its vowel). With syllableBreak,
// a syllable break stands between the two phones: a reduced vowel after a vowel is otherwise
// joined to it into one diphthong ("iU" of "rio"), and the hiatus is what the voice needs.
std::optional<Carrier> MakeCarrier(const PhoneSpec& x, const PhoneSpec& y, bool second, bool syllableBreak = false) {
  const char* c = second ? "p" : "t";
  Carrier k;
  if (x.kind == Kind::kPause) {
    if (y.kind == Kind::kNasalGlide) return std::nullopt;
    k.pauseFirst = true;
    size_t yi;
    if (Syllabic(y.kind)) {
      k.Stress();
      yi = k.Say(y.espeak);
      k.Say({c, "a"});
    } else {
      yi = k.Say(y.espeak);
      k.Stress();
      k.Say({"a"});
    }
    k.begin = k.boundary = {yi, 0};
    k.end = {yi, 0.5};
    return k;
  }

  size_t xLast;  // the last event of x
  k.Say({c});
  k.Stress();
  if (y.kind == Kind::kNasalGlide) {
    // The vowel and its glide as eSpeak NG says them together.
    const GlideHost* host = HostOf(y.name, x.name);
    if (!host || x.kind == Kind::kNasalGlide) return std::nullopt;
    const size_t hi = k.Say(host->espeak);
    if (host->shared) {
      k.begin = {hi, 0.25};
      k.boundary = {hi, 0.5};
      k.end = {hi, 0.75};
    } else {
      k.begin = {hi, 0.5};
      k.boundary = {hi + 1, 0};
      k.end = {hi + 1, 0.5};
    }
    k.Say({c, "a"});
    return k;
  }
  if (x.kind == Kind::kNasalGlide) {
    const GlideHost* host = HostOf(x.name, nullptr);
    const size_t hi = k.Say(host->espeak);
    k.begin = host->shared ? At{hi, 0.75} : At{hi + 1, 0.5};
    xLast = hi + host->espeak.size() - 1;
  } else {
    if (x.kind == Kind::kConsonant) k.Say({"a"});
    if (x.kind == Kind::kReduced) k.Say({"a", c});
    const size_t xi = k.Say(x.espeak);
    k.begin = {xi, 0.5};
    xLast = xi + x.espeak.size() - 1;
  }
  if (y.kind == Kind::kPause) {
    k.pauseSecond = true;
    k.boundary = k.end = {xLast, 1.0};
    return k;
  }
  if (syllableBreak) k.text += "-";
  const size_t yi = k.Say(y.espeak);
  k.boundary = {yi, 0};
  k.end = {yi, 0.5};
  if (Syllabic(y.kind)) k.Say({c});
  k.Say({"a"});
  return k;
}

float SampleAt(const std::vector<float>& signal, int i) {
  return i >= 0 && i < static_cast<int>(signal.size()) ? signal[static_cast<size_t>(i)] : 0.0f;
}

// Speaks the carrier and cuts the diphone out; false when the voice did not say its phones.
bool CutDiphone(const Carrier& carrier, int nominalPeriod, Cut& cut) {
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
  // A phone ends where the next event (phone, join or pause) begins.
  auto position = [&](const At& at) {
    const size_t event = phones[at.event];
    const int start = std::clamp(ToRate(u.events[event].sample), 0, length);
    const int stop = event + 1 < u.events.size() ? std::clamp(ToRate(u.events[event + 1].sample), 0, length) : length;
    return start + static_cast<int>(std::lround((stop - start) * at.fraction));
  };
  int begin = position(carrier.begin), boundary = position(carrier.boundary), end = position(carrier.end);
  if (carrier.pauseFirst) begin = boundary - kPauseSamples;
  if (carrier.pauseSecond) end = boundary + kPauseSamples;
  if (end <= begin || boundary < begin || boundary > end) return false;
  cut.samples.clear();
  for (int i = begin; i < end; ++i) {
    // The pause halves are silence, whatever the voice put there.
    const bool silent = (carrier.pauseFirst && i < boundary) || (carrier.pauseSecond && i >= boundary);
    cut.samples.push_back(silent ? 0.0f : SampleAt(signal, i));
  }
  cut.boundary = boundary - begin;
  cut.marks = ptdiphones::FindPitchMarks(cut.samples, 0, static_cast<int>(cut.samples.size()), nominalPeriod);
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
  // At the bottom of the Portuguese voice's range (about 83 Hz): the renderer then only ever
  // raises the pitch, where its windows overlap, and the diphones keep the timbre they have
  // in eSpeak NG's own low voice. Recorded higher, every sentence measured further from
  // eSpeak NG (mbrolacheck voices: 11.9 dB at 101 Hz, 11.3 dB at 94 Hz, 10.9 dB here).
  espeak_SetParameter(espeakPITCH, 44, 0);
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
      if (x.kind == Kind::kPause && y.kind == Kind::kPause) {
        cut.samples.assign(2 * kPauseSamples, 0.0f);
        cut.boundary = kPauseSamples;
        cut.marks = ptdiphones::FindPitchMarks(cut.samples, 0, 2 * kPauseSamples, period);
      } else {
        const std::optional<Carrier> first = MakeCarrier(x, y, false);
        if (!first) continue;  // never said
        if (!CutDiphone(*first, period, cut) && !CutDiphone(*MakeCarrier(x, y, true), period, cut) &&
            !CutDiphone(*MakeCarrier(x, y, false, true), period, cut)) {
          missing.push_back(std::string(x.name) + "-" + y.name);
          continue;
        }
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
