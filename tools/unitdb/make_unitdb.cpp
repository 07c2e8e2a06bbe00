// Builds the diphone synthesizer's unit databases with eSpeak NG's Brazilian-Portuguese voice.
//
//   make_unitdb OUTPUT_DIR NAME:RATE [NAME:RATE ...]
//
// For each NAME (for example DIFONES2) it writes NAME.IND and NAME.DIF into OUTPUT_DIR: every
// unit of our alphabet (phone_alphabet.h) spoken at RATE words per minute on a flat pitch,
// cut at the voice's own phoneme boundaries, as unsigned 8-bit mono 11025 Hz samples. The
// index is sorted by name as the synthesizer's binary search needs. The output depends only
// on the inventory, the voice and the rate.
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "phone_alphabet.h"

namespace {

constexpr int kVoiceRate = 22050;
constexpr int kUnitRate = 11025;
constexpr double kTargetLevelDb = -20.0;  // loud parts, as the letter recordings and every voice
constexpr double kCeiling = 0.97;
constexpr float kConsonantPeak = 0.35f;  // least peak of a unit without a vowel
constexpr int kFadeSamples = 22;          // 2 ms at each end of a unit against clicks at joins

struct PhonemeMark {
  std::string name;
  int sample = 0;
};

struct Synthesis {
  std::vector<int16_t> samples;
  std::vector<PhonemeMark> phonemes;  // pauses left out
};

Synthesis* current = nullptr;

int Collect(short* samples, int count, espeak_EVENT* events) {
  if (samples && count > 0) current->samples.insert(current->samples.end(), samples, samples + count);
  for (espeak_EVENT* event = events; event && event->type != espeakEVENT_LIST_TERMINATED; ++event) {
    if (event->type != espeakEVENT_PHONEME) continue;
    char name[9] = {};
    std::memcpy(name, event->id.string, 8);
    if (name[0] == '_' || name[0] == '\0') continue;  // pauses
    current->phonemes.push_back({name, event->sample});
  }
  return 0;
}

Synthesis Speak(const std::string& phonemes) {
  Synthesis result;
  current = &result;
  const std::string text = "[[" + phonemes + "]]";
  espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_AUTO | espeakPHONEMES, nullptr,
               nullptr);
  espeak_Synchronize();
  current = nullptr;
  return result;
}

// Phonemes written in a carrier part: letters and "&", "*", "@"; marks and stress do not count.
int PhonemeCount(const std::string& part) {
  int count = 0;
  for (char c : part) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '&' || c == '*' || c == '@') ++count;
  }
  return count;
}

// The unit's stretch of the voice's output: from its first phoneme to the phoneme after it.
std::vector<float> CutUnit(const unitdb::UnitSpec& spec) {
  Synthesis s = Speak(spec.before + spec.unit + spec.after);
  const int before = PhonemeCount(spec.before);
  const int after = PhonemeCount(spec.after);
  const int total = static_cast<int>(s.phonemes.size());
  if (total - before - after <= 0) {
    std::fprintf(stderr, "make_unitdb: %s: the voice gave %d phonemes for [[%s%s%s]]\n", spec.name.c_str(), total,
                 spec.before.c_str(), spec.unit.c_str(), spec.after.c_str());
    return {};
  }
  const int start = std::clamp(s.phonemes[static_cast<size_t>(before)].sample, 0, static_cast<int>(s.samples.size()));
  int end = static_cast<int>(s.samples.size());
  if (after > 0) end = s.phonemes[static_cast<size_t>(total - after)].sample;
  end = std::clamp(end, start, static_cast<int>(s.samples.size()));
  std::vector<float> unit;
  for (int i = start; i < end; ++i) unit.push_back(static_cast<float>(s.samples[static_cast<size_t>(i)]) / 32768.0f);
  if (after == 0) {
    // A unit at the end of the utterance: leave out the voice's trailing silence.
    while (!unit.empty() && std::fabs(unit.back()) < 0.004f) unit.pop_back();
  }
  return unit;
}

// Low-pass below 5.2 kHz (windowed sinc), then every second sample: 22050 -> 11025.
std::vector<float> HalveRate(const std::vector<float>& in) {
  constexpr int kTaps = 63;
  constexpr double kCutoff = 5200.0 / kVoiceRate;
  static std::vector<double> taps = [] {
    std::vector<double> t(kTaps);
    double sum = 0;
    for (int i = 0; i < kTaps; ++i) {
      const double x = i - (kTaps - 1) / 2.0;
      const double sinc = x == 0 ? 2 * kCutoff : std::sin(2 * M_PI * kCutoff * x) / (M_PI * x);
      const double window = 0.54 - 0.46 * std::cos(2 * M_PI * i / (kTaps - 1));
      t[static_cast<size_t>(i)] = sinc * window;
      sum += t[static_cast<size_t>(i)];
    }
    for (double& v : t) v /= sum;
    return t;
  }();
  std::vector<float> out;
  for (size_t n = 0; n < in.size(); n += 2) {
    double acc = 0;
    for (int k = 0; k < kTaps; ++k) {
      const long j = static_cast<long>(n) + k - (kTaps - 1) / 2;
      if (j >= 0 && j < static_cast<long>(in.size())) acc += taps[static_cast<size_t>(k)] * in[static_cast<size_t>(j)];
    }
    out.push_back(static_cast<float>(acc));
  }
  return out;
}

// RMS of the loud 20 ms frames (within 20 dB of the loudest) of all units together.
double ActiveLevel(const std::vector<std::vector<float>>& units) {
  constexpr size_t kFrame = kUnitRate / 50;
  std::vector<double> frames;
  for (const auto& unit : units) {
    for (size_t start = 0; start + kFrame <= unit.size(); start += kFrame) {
      double sum = 0;
      for (size_t i = start; i < start + kFrame; ++i) sum += unit[i] * unit[i];
      frames.push_back(sum / kFrame);
    }
  }
  if (frames.empty()) return 0;
  const double loudest = *std::max_element(frames.begin(), frames.end());
  double sum = 0;
  size_t count = 0;
  for (double f : frames) {
    if (f >= loudest / 100.0) {
      sum += f;
      ++count;
    }
  }
  return count ? std::sqrt(sum / count) : 0;
}

uint8_t ToUnsigned8(float value) {
  const double clipped = std::clamp(static_cast<double>(value), -kCeiling, kCeiling);
  return static_cast<uint8_t>(std::lround(128.0 + clipped * 127.0));
}

void PutLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

bool BuildDatabase(const std::string& dir, const std::string& name, int wordsPerMinute,
                   const std::vector<unitdb::UnitSpec>& inventory) {
  espeak_SetParameter(espeakRATE, wordsPerMinute, 0);
  std::vector<std::vector<float>> units;
  for (const auto& spec : inventory) units.push_back(HalveRate(CutUnit(spec)));
  const double level = ActiveLevel(units);
  const double gain = level > 0 ? std::pow(10.0, kTargetLevelDb / 20.0) / level : 1.0;

  std::string index;
  std::string data;
  for (size_t u = 0; u < inventory.size(); ++u) {
    std::vector<float>& unit = units[u];
    if (unit.size() > 65535) unit.resize(65535);
    const size_t n = unit.size();
    for (size_t i = 0; i < n; ++i) {
      const double edge = std::min<double>(1.0, std::min(i, n - 1 - i) / static_cast<double>(kFadeSamples));
      unit[i] = static_cast<float>(unit[i] * gain * edge);
    }
    const std::string& unitName = inventory[u].name;
    // A consonant on its own (a final s, the first stop of a cluster) comes out of the voice
    // much softer than a syllable; lift it so that 8 bits still carry it clearly.
    if (unitName.find_first_of("AEIOU", 1) == std::string::npos) {
      float peak = 0;
      for (float v : unit) peak = std::max(peak, std::fabs(v));
      if (peak > 0 && peak < kConsonantPeak) {
        for (float& v : unit) v *= kConsonantPeak / peak;
      }
    }
    index += static_cast<char>(unitName.size());
    index += unitName;
    index.append(8 - unitName.size(), '\0');
    PutLe(index, static_cast<uint32_t>(n), 2);
    PutLe(index, static_cast<uint32_t>(data.size()), 4);
    for (float v : unit) data += static_cast<char>(ToUnsigned8(v));
  }
  std::ofstream(dir + "/" + name + ".IND", std::ios::binary) << index;
  std::ofstream(dir + "/" + name + ".DIF", std::ios::binary) << data;
  std::printf("make_unitdb: %s: %zu units, %.1f s of sound at %d words per minute\n", name.c_str(), inventory.size(),
              static_cast<double>(data.size()) / kUnitRate, wordsPerMinute);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_unitdb OUTPUT_DIR NAME:RATE [NAME:RATE ...]\n");
    return 2;
  }
  if (espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_PHONEME_EVENTS | espeakINITIALIZE_DONT_EXIT) !=
      kVoiceRate) {
    std::fprintf(stderr, "make_unitdb: eSpeak NG did not start at %d Hz\n", kVoiceRate);
    return 1;
  }
  if (espeak_SetVoiceByName("pt-br") != EE_OK) {
    std::fprintf(stderr, "make_unitdb: no Brazilian-Portuguese voice\n");
    return 1;
  }
  espeak_SetSynthCallback(Collect);
  espeak_SetParameter(espeakPITCH, 45, 0);
  espeak_SetParameter(espeakRANGE, 0, 0);  // flat pitch, so units join without jumps
  const auto inventory = unitdb::UnitInventory();
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t colon = arg.find(':');
    if (colon == std::string::npos) {
      std::fprintf(stderr, "make_unitdb: %s: expected NAME:RATE\n", arg.c_str());
      return 2;
    }
    if (!BuildDatabase(argv[1], arg.substr(0, colon), std::atoi(arg.c_str() + colon + 1), inventory)) return 1;
  }
  espeak_Terminate();
  return 0;
}
