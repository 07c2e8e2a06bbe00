// mbrolacheck: our renderer against eSpeak NG on the same sentences.
//
//   cmake --build build --target mbrolacheck
//   build/bin/mbrolacheck [--wav DIR] [--flat] [--lines] SENTENCE...        (UTF-8)
//   build/bin/mbrolacheck voices [--wav DIR] [--voice DIR] [--by-phone] [SENTENCE...]
//
// --lines prints the phone lines made from eSpeak NG's phonemes. --by-phone (voices) ends with
// the Portuguese voice's mel-cepstral distance by phone: the mean over the frames of the
// warping path that lie in that phone, to find the units that sound least like the reference.
// --voice DIR takes the Portuguese voice's database and resource files from DIR instead of the
// build's share/kalimo/orevatts/ (to measure another version of the voice).
//
// Each sentence is spoken by eSpeak NG's Brazilian-Portuguese voice; its phoneme events give
// our phones and their durations, and its own pitch, measured in every voiced phone, gives the
// pitch targets. The renderer speaks those lines with the built database. For each sentence:
// the two durations, the renderer's pitch range (10th to 90th percentile of its voiced
// frames), the largest sample step at a diphone join beside the largest one inside the
// diphones, and the mel-cepstral distance (dB, 13 coefficients without energy, after dynamic
// time warping, over frames where both are audible) between the two renderings; beside it,
// the same distance between eSpeak NG's sentence and eSpeak NG's own reading of it with the
// database's settings (flat pitch, its rate), the material the diphones were cut from.
//
// voices: the whole Portuguese voice (its text front end, the binding, our renderer and the
// database) and the own diphone voice speak the same sentences (ten search results and ten
// questions of the program's dialogue when none are given), each measured against eSpeak NG's
// own reading at its default settings: duration (from the first to the last sound) and its
// difference from eSpeak NG's, pitch
// range, the largest sample step and the mel-cepstral distance after time warping. For the
// Portuguese voice also: the largest step at a diphone join beside the largest inside the two
// diphones around that join (a join is bad when it is the larger), and the intonation: the
// pitch of the last stressed syllable (the phone its front end stresses last) and of the end
// (the last 100 ms of voicing), each against the sentence's median pitch. A question should
// rise (last stressed syllable at least 20% above the median), a statement fall (its end below
// the median). The closing lines count what misses those marks. The last columns give each
// voice's speech level (dBFS, RMS over the frames that sound, as the recordings are levelled):
// eSpeak NG, the Portuguese voice and the own voice, which should all lie within 1.5 dB of
// -20 dBFS.
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "diphone/diphone.h"
#include "diphone/translator.h"
#include "mbrola/mbrola_api.h"
#include "mbrola/sound_measures.h"
#include "platform/paths.h"
#include "platform/text_encoding.h"
#include "ptvoice/engine.h"
#include "ptvoice/normalize.h"
#include "ptvoice/pronunciation.h"
#include "ptvoice/prosody.h"
#include "settings/ini.h"
#include "wave_processing.h"

namespace {

constexpr int kRate = 16000;
std::string voiceDir = std::string(KALIMO_CHECK_DATA) + "/orevatts/";

struct Event {
  std::string name;
  int sample;
};
std::vector<short> voiceSamples;
std::vector<Event> voiceEvents;
int espeakRate = 22050;

int Collect(short* samples, int count, espeak_EVENT* events) {
  if (samples && count > 0) voiceSamples.insert(voiceSamples.end(), samples, samples + count);
  for (espeak_EVENT* e = events; e && e->type != espeakEVENT_LIST_TERMINATED; ++e) {
    if (e->type != espeakEVENT_PHONEME) continue;
    char name[9] = {};
    std::memcpy(name, e->id.string, 8);
    voiceEvents.push_back({name, e->sample});
  }
  return 0;
}

// eSpeak NG's phonemes as our phones (a diphthong is two of ours).
std::vector<std::string> OurPhones(const std::string& p) {
  static const std::map<std::string, std::vector<std::string>> table = {
      {"a", {"a"}},    {"&", {"@"}},     {"e", {"e"}},     {"E", {"eh"}},    {"i", {"i"}},     {"o", {"o"}},
      {"O", {"oh"}},   {"u", {"u"}},     {"U", {"u2"}},    {"I", {"i2"}},    {"y", {"i2"}},     {"&~", {"an"}},
      {"e~", {"en"}},  {"i~", {"in"}},   {"o~", {"on"}},   {"u~", {"un"}},   {"j", {"y"}},     {"w", {"w"}},
      {"p", {"p"}},    {"b", {"b"}},     {"t", {"t"}},     {"d", {"d"}},     {"k", {"k"}},     {"g", {"g"}},
      {"f", {"f"}},    {"v", {"v"}},     {"s", {"s"}},     {"z", {"z"}},     {"S", {"x"}},     {"Z", {"j"}},
      {"m", {"m"}},    {"n", {"n"}},     {"n^", {"nh"}},   {"l", {"l"}},     {"l^", {"lh"}},   {"*", {"r"}},
      {"x", {"rr"}},   {"r", {"r2"}},    {"R", {"r"}},    {"tS", {"tch"}},  {"dZ", {"dj"}},   {"aI", {"a", "y"}},
      {"aU", {"a", "w"}}, {"eI", {"e", "y"}}, {"EI", {"eh", "y"}}, {"oI", {"o", "y"}}, {"OI", {"oh", "y"}},
      {"uI", {"u", "y"}}, {"iU", {"i", "w"}}, {"eU", {"e", "w"}}, {"EU", {"eh", "w"}}, {"&~U~", {"an", "wn"}}, {"&U~", {"an", "wn"}},
      {"&~I~", {"an", "yn"}}, {"o~I~", {"on", "yn"}}, {"e~I~", {"en", "yn"}}, {"u~I~", {"un", "yn"}}};
  auto it = table.find(p);
  return it == table.end() ? std::vector<std::string>{} : it->second;
}

// fromRate -> toRate (16000 Hz by default) with the database builder's filter (windowed sinc
// below 7200 Hz, or below both Nyquist limits), so that the reference and the diphones have
// the same band.
std::vector<float> Resample(const std::vector<short>& in, int fromRate, int toRate = kRate) {
  constexpr int kHalfTaps = 24;
  const double ratio = static_cast<double>(fromRate) / toRate;
  const double fc = std::min({7200.0, 0.45 * fromRate, 0.45 * toRate}) / fromRate;
  std::vector<float> out(static_cast<size_t>(in.size() / ratio));
  for (size_t n = 0; n < out.size(); ++n) {
    const double center = n * ratio;
    constexpr long reach = kHalfTaps;
    const long first = static_cast<long>(std::floor(center)) - reach + 1;
    double acc = 0;
    for (long j = first; j < first + 2 * reach; ++j) {
      if (j < 0 || j >= static_cast<long>(in.size())) continue;
      const double x = j - center;
      const double sinc = x == 0 ? 2 * fc : std::sin(2 * M_PI * fc * x) / (M_PI * x);
      acc += in[static_cast<size_t>(j)] * sinc * (0.5 + 0.5 * std::cos(M_PI * x / reach));
    }
    out[n] = static_cast<float>(acc);
  }
  return out;
}

void Fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> w = std::polar(1.0, -2 * M_PI / len);
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> wn = 1;
      for (size_t k = 0; k < len / 2; ++k, wn *= w) {
        const auto u = a[i + k], v = a[i + k + len / 2] * wn;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

struct Frame {
  std::vector<double> cepstrum;  // c1 .. c13
  double energy = 0;
};

std::vector<Frame> MelCepstra(const std::vector<float>& x) {
  constexpr int kLength = 400, kHop = 160, kFft = 512, kBands = 24, kCoefficients = 13;
  auto mel = [](double hz) { return 2595 * std::log10(1 + hz / 700); };
  const double top = mel(kRate / 2.0);
  std::vector<Frame> frames;
  for (size_t start = 0; start + kLength <= x.size(); start += kHop) {
    std::vector<std::complex<double>> a(kFft);
    double energy = 0;
    for (int i = 0; i < kLength; ++i) {
      const double v = x[start + static_cast<size_t>(i)];
      energy += v * v;
      a[static_cast<size_t>(i)] = v * (0.54 - 0.46 * std::cos(2 * M_PI * i / (kLength - 1)));
    }
    Fft(a);
    std::vector<double> bands(kBands, 1e-3);
    for (int k = 1; k < kFft / 2; ++k) {
      const double m = mel(k * static_cast<double>(kRate) / kFft) / top * (kBands + 1);
      const int b = static_cast<int>(m);
      const double f = m - b;
      const double power = std::norm(a[static_cast<size_t>(k)]);
      if (b >= 1 && b <= kBands) bands[static_cast<size_t>(b - 1)] += power * (1 - f);
      if (b + 1 <= kBands) bands[static_cast<size_t>(b)] += power * f;
    }
    Frame frame;
    frame.energy = energy / kLength;
    for (int c = 1; c <= kCoefficients; ++c) {
      double sum = 0;
      for (int b = 0; b < kBands; ++b) {
        sum += 0.5 * std::log(bands[static_cast<size_t>(b)]) * std::cos(M_PI * c * (b + 0.5) / kBands);  // log amplitude
      }
      frame.cepstrum.push_back(sum * std::sqrt(2.0 / kBands));
    }
    frames.push_back(frame);
  }
  return frames;
}

double Distance(const Frame& a, const Frame& b) {
  double sum = 0;
  for (size_t i = 0; i < a.cepstrum.size(); ++i) sum += (a.cepstrum[i] - b.cepstrum[i]) * (a.cepstrum[i] - b.cepstrum[i]);
  return 10 / std::log(10.0) * std::sqrt(2 * sum);
}

std::vector<std::pair<size_t, double>> lastPath;  // (frame of the second, distance) along the path

// Mean distance along the best warping path, over pairs where both frames are audible.
double WarpedDistance(const std::vector<Frame>& a, const std::vector<Frame>& b) {
  const size_t n = a.size(), m = b.size();
  if (!n || !m) return 0;
  std::vector<double> cost(n * m, 1e300);
  std::vector<char> from(n * m, 0);
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < m; ++j) {
      const double d = Distance(a[i], b[j]);
      double best = i == 0 && j == 0 ? 0 : 1e300;
      char step = 0;
      if (i && cost[(i - 1) * m + j] < best) best = cost[(i - 1) * m + j], step = 1;
      if (j && cost[i * m + j - 1] < best) best = cost[i * m + j - 1], step = 2;
      if (i && j && cost[(i - 1) * m + j - 1] <= best) best = cost[(i - 1) * m + j - 1], step = 3;
      cost[i * m + j] = best + d;
      from[i * m + j] = step;
    }
  }
  double threshold = 0;
  for (const Frame& f : a) threshold = std::max(threshold, f.energy);
  threshold /= 1000;  // 30 dB under the loudest frame
  double sum = 0;
  int count = 0;
  lastPath.clear();
  for (size_t i = n - 1, j = m - 1;;) {
    if (a[i].energy > threshold && b[j].energy > threshold) {
      sum += Distance(a[i], b[j]);
      lastPath.push_back({j, Distance(a[i], b[j])});
      ++count;
    }
    const char step = from[i * m + j];
    if (step == 0) break;
    if (step & 1) --i;
    if (step & 2) --j;
  }
  return count ? sum / count : 0;
}

void WriteWave(const std::string& path, const std::vector<short>& samples, int rate) {
  std::ofstream w(path, std::ios::binary);
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) w.put(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  w << "RIFF";
  put(static_cast<uint32_t>(36 + samples.size() * 2), 4);
  w << "WAVEfmt ";
  put(16, 4), put(1, 2), put(1, 2), put(static_cast<uint32_t>(rate), 4), put(static_cast<uint32_t>(rate * 2), 4);
  put(2, 2), put(16, 2);
  w << "data";
  put(static_cast<uint32_t>(samples.size() * 2), 4);
  w.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
}

// ---- The whole voices ----

const std::vector<std::string> kSearchResults = {
    "Previsão do tempo para São Paulo: sol com algumas nuvens e máxima de 28 graus.",
    "Receita de bolo de cenoura com cobertura de chocolate, pronta em 40 minutos.",
    "Notícias de economia: o dólar fecha em queda e a bolsa sobe pelo terceiro dia.",
    "Horários de ônibus entre Campinas e Santos, com preços e telefones das empresas.",
    "Universidade Federal abre inscrições para o vestibular até o fim do mês.",
    "Como tirar a segunda via da carteira de identidade pela internet.",
    "Resultado da loteria de sábado: veja os números sorteados e os ganhadores.",
    "Hotéis baratos no centro do Rio de Janeiro, perto da praia e do metrô.",
    "Campanha de vacinação contra a gripe começa na próxima segunda-feira.",
    "Dicionário online de português com sinônimos, antônimos e exemplos de uso.",
};

// The questions of the program's dialogue, as its recordings say them and as it shows them.
const std::vector<std::string> kDialogueQuestions = {
    "Google, o que você deseja buscar?",
    "Dáki Dáki Gou, o que você deseja buscar?",
    "Sârquis, o que você deseja buscar?",
    "Brêive, o que você deseja buscar?",
    "Busco só no Brasil?",
    "Nível da pesquisa, de um a quatro?",
    "Mais buscas?",
    "Google - o que você deseja buscar?",
    "Nível da pesquisa, de 1 a 4?",
    "Velocidade da fala?",
};

// From the first to the last sound (above -50 dB of full scale), in seconds: what a listener
// waits through, without the silence a voice leaves around a text.
template <typename Sample>
double SoundingSeconds(const std::vector<Sample>& samples) {
  auto loud = [](Sample v) { return std::fabs(static_cast<double>(v)) >= 104; };
  const auto first = std::find_if(samples.begin(), samples.end(), loud);
  if (first == samples.end()) return 0;
  const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
  return static_cast<double>(last - first) / kRate;
}

struct Measured {
  double seconds = 0;
  double pitchLow = 0, pitchHigh = 0;
  int largestStep = 0;
  double mcd = 0;
};

// samples at 16000 Hz against eSpeak NG's reading of the same sentence.
Measured Measure(const std::vector<float>& reference, const std::vector<int16_t>& samples) {
  Measured m;
  m.seconds = SoundingSeconds(samples);
  std::vector<double> pitches;
  for (size_t at = 0; at + 1600 < samples.size(); at += 160) {
    const double hz = testing_support::PitchAt(samples, at, 640, kRate);
    if (hz > 0) pitches.push_back(hz);
  }
  std::sort(pitches.begin(), pitches.end());
  if (!pitches.empty()) m.pitchLow = pitches[pitches.size() / 10], m.pitchHigh = pitches[pitches.size() * 9 / 10];
  m.largestStep = testing_support::LargestStep(samples, 0, samples.size());
  m.mcd = WarpedDistance(MelCepstra(reference), MelCepstra(std::vector<float>(samples.begin(), samples.end())));
  return m;
}

std::vector<float> EspeakReading(const std::string& utf8) {
  voiceSamples.clear();
  voiceEvents.clear();
  espeak_SetParameter(espeakRATE, 175, 0);
  espeak_SetParameter(espeakPITCH, 50, 0);
  espeak_SetParameter(espeakRANGE, 50, 0);
  espeak_Synth(utf8.c_str(), utf8.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
  espeak_Synchronize();
  return voiceSamples.empty() ? std::vector<float>{} : Resample(voiceSamples, espeakRate);
}

// The Portuguese voice with the program's factors at speed 0 and pitch 0.
constexpr double kPitchFactor = 1.0, kDurationFactor = 0.8;

std::vector<int16_t> ReadWave16(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples;
  for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
    samples.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8)));
  }
  return samples;
}

// The lines the voice plays for text, as phones placed in time.
struct PlacedPhone {
  double start = 0, end = 0;  // ms
  bool stressed = false;      // its line carries the stressed syllable's pitch target
  std::string name;
};

std::vector<PlacedPhone> PlacedPhones(const std::string& text) {
  const auto lines = ptvoice::BuildMbrolaLines(
      ptvoice::BuildPhoneList(ptvoice::AssignContours(ptvoice::ClassifyWords(ptvoice::NormalizeText(text)), true)),
      kPitchFactor, kDurationFactor);
  std::vector<PlacedPhone> phones;
  double ms = 0;
  for (const std::string& line : lines) {
    if (line.empty() || line[0] == ';') continue;
    double duration = 0;
    int percent = -1;
    char name[16] = {};
    if (std::sscanf(line.c_str(), "%15s %lf %d", name, &duration, &percent) < 2) continue;
    phones.push_back({ms, ms + duration, percent == 80, name});
    ms += duration;
  }
  return phones;
}

// Median pitch of the voiced frames from..to (ms); 0 when none is voiced.
double MedianPitch(const std::vector<int16_t>& samples, double from, double to) {
  std::vector<double> pitches;
  for (auto at = static_cast<size_t>(std::max(0.0, from) * kRate / 1000); at < to * kRate / 1000 && at + 1600 < samples.size();
       at += 80) {
    const double hz = testing_support::PitchAt(samples, at, 480, kRate);
    if (hz > 0) pitches.push_back(hz);
  }
  if (pitches.empty()) return 0;
  std::nth_element(pitches.begin(), pitches.begin() + static_cast<long>(pitches.size() / 2), pitches.end());
  return pitches[pitches.size() / 2];
}

struct Intonation {
  double median = 0, lastStressed = 0, end = 0;  // Hz
};

Intonation MeasureIntonation(const std::vector<int16_t>& samples, const std::vector<PlacedPhone>& phones) {
  Intonation m;
  m.median = MedianPitch(samples, 0, samples.size() * 1000.0 / kRate);
  for (auto p = phones.rbegin(); p != phones.rend(); ++p) {
    if (!p->stressed) continue;
    m.lastStressed = MedianPitch(samples, p->start, p->end);
    break;
  }
  // The end: the last 100 ms that are voiced.
  std::vector<double> last;
  for (size_t at = samples.size() > 1600 ? samples.size() - 1600 : 0; at > 0 && last.size() < 13; at -= 80) {
    const double hz = testing_support::PitchAt(samples, at, 480, kRate);
    if (hz > 0) last.push_back(hz);
    if (at < 80) break;
  }
  if (!last.empty()) {
    std::sort(last.begin(), last.end());
    m.end = last[last.size() / 2];
  }
  return m;
}

struct Joins {
  int largestJoin = 0;   // the largest step at a join
  int largestInside = 0; // the largest step inside the diphones
  int bad = 0;           // joins whose step passes the largest inside the diphones around them
};

// A join lies in the middle of every phone; the diphones around it run to the middles of the
// phones before and after.
Joins MeasureJoins(const std::vector<int16_t>& samples, const std::vector<PlacedPhone>& phones) {
  Joins j;
  std::vector<size_t> at;
  for (const PlacedPhone& p : phones) at.push_back(static_cast<size_t>((p.start + p.end) / 2 * kRate / 1000));
  auto inside = [&](size_t from, size_t to) {
    return to > from + 16 ? testing_support::LargestStep(samples, from + 8, to - 8) : 0;
  };
  for (size_t k = 0; k < at.size(); ++k) {
    const int step = testing_support::LargestStep(samples, at[k] > 2 ? at[k] - 2 : 0, at[k] + 2);
    const int around = std::max(inside(k > 0 ? at[k - 1] : 0, at[k]), inside(at[k], k + 1 < at.size() ? at[k + 1] : samples.size()));
    j.largestJoin = std::max(j.largestJoin, step);
    j.largestInside = std::max(j.largestInside, around);
    if (step > around) ++j.bad;
    if (step > around) std::printf("    bad join at %.3f s: step %d, inside %d\n", at[k] / double(kRate), step, around);
  }
  return j;
}

// Through the voice's engine in file mode: text, front end, binding, renderer, wave file; and
// the phones it placed (read while its rules are loaded).
std::vector<int16_t> PortugueseVoiceReading(const std::string& text, const std::string& wavePath,
                                            std::vector<PlacedPhone>& phones) {
  const std::string& data = voiceDir;
  ptvoice::PtEngineSetOutputFile(wavePath);
  if (!ptvoice::PtEngineOpen(data + "br4", data + "portug.nrl", data + "portug.exc", data + "portug.abr",
                             data + "portug.pro", data + "portug.dfn")) {
    std::fprintf(stderr, "mbrolacheck: the Portuguese voice did not open (%s)\n", ptvoice::PtEngineLastError().c_str());
    return {};
  }
  ptvoice::PtEngineSetFactors(kPitchFactor, kDurationFactor);
  phones = PlacedPhones(text);
  ptvoice::PtEngineSpeak(text);
  ptvoice::PtEngineClose();
  return ReadWave16(wavePath);
}

std::vector<short> ownVoiceSamples;
void KeepOwnVoice(const uint8_t* image, size_t size) {
  for (size_t i = 44; i < size; ++i) ownVoiceSamples.push_back(static_cast<short>((image[i] - 128) * 256));
}

bool StartOwnVoice() {
  const std::string data = platform::DataDir();
  const std::string units = data + "som/difones";
  const std::string letters = platform::DirectoryExists(data + "som/letras") ? data + "som/letras" : units;
  if (diphone::DiphoneInit(letters, units) != 0) return false;
  // The settings of the program's default speed.
  settings::SetIniDefaultsFile(platform::NativePath(data + "KALIMO.INI"));
  auto number = [](const char* key, int fallback) {
    const std::string value = settings::ReadIniValue("SINTETIZADOR", std::string(key) + "3");
    return value.empty() ? fallback : std::atoi(value.c_str());
  };
  diphone::DiphoneSetParams(number("CORTEFON", 400), number("SOBRAFON", 0), number("INTERPAL", 100));
  diphone::SetBufferHook(KeepOwnVoice);
  return true;
}

constexpr int kOwnVoiceRate = 11025;

std::vector<int16_t> OwnVoiceReading(const std::string& text) {
  ownVoiceSamples.clear();
  diphone::DiphoneSpeak(diphone::TranslateToPhones(text), false);
  const std::vector<float> upsampled = Resample(ownVoiceSamples, kOwnVoiceRate);
  std::vector<int16_t> samples;
  for (float v : upsampled) samples.push_back(static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f)));
  return samples;
}

// Speech level in dBFS: RMS over the frames that sound.
double LevelDb(const std::vector<float>& samples) {
  const double rms = recordings::ActiveLevel(samples, kRate);
  return rms > 0 ? 20 * std::log10(rms) : -200;
}

bool IsQuestion(const std::string& sentence) {
  const size_t last = sentence.find_last_not_of(' ');
  return last != std::string::npos && sentence[last] == '?';
}

// byPhone, when given, gathers the Portuguese voice's distance along the warping path by the
// phone its frame lies in: (sum, frames).
int Voices(std::vector<std::string> sentences, const std::string& wavDir,
           std::map<std::string, std::pair<double, int>>* byPhone) {
  if (sentences.empty()) {
    sentences = kSearchResults;
    sentences.insert(sentences.end(), kDialogueQuestions.begin(), kDialogueQuestions.end());
  }
  if (!StartOwnVoice()) {
    std::fprintf(stderr, "mbrolacheck: the own diphone voice did not start from %s\n", platform::DataDir().c_str());
    return 1;
  }
  const std::string scratch = wavDir.empty() ? (std::filesystem::temp_directory_path() / "mbrolacheck_voice.wav").string() : "";
  std::printf("%-3s %-10s %7s %7s %5s %9s %6s %6s %6s %4s %7s %6s %6s %6s %6s\n", "#", "voice", "espeak", "length",
              "diff", "pitch Hz", "step", "join", "inside", "bad", "MCD dB", "stress", "end", "level", "espeak");
  double levelSums[3] = {0, 0, 0};
  double sums[2] = {0, 0};
  int number = 0, longer = 0, flatQuestions = 0, risingStatements = 0, badJoins = 0, questions = 0;
  for (const std::string& sentence : sentences) {
    ++number;
    const std::vector<float> reference = EspeakReading(sentence);
    const std::string text = platform::Utf8ToCp1252(sentence);
    const std::string wavePath = wavDir.empty() ? scratch : wavDir + "/ptvoice_" + std::to_string(number) + ".wav";
    std::vector<PlacedPhone> phones;
    const std::vector<int16_t> portuguese = PortugueseVoiceReading(text, wavePath, phones);
    if (portuguese.empty()) return 1;
    const Joins joins = MeasureJoins(portuguese, phones);
    const Intonation tune = MeasureIntonation(portuguese, phones);
    const std::vector<int16_t> own = OwnVoiceReading(text);
    // The own voice is measured against the reference cut to its narrower band.
    std::vector<short> narrow;
    for (float v : Resample(std::vector<short>(reference.begin(), reference.end()), kRate, kOwnVoiceRate)) {
      narrow.push_back(static_cast<short>(std::clamp(v, -32768.0f, 32767.0f)));
    }
    const Measured p = Measure(reference, portuguese);
    if (byPhone) {
      for (const auto& [frame, d] : lastPath) {
        const double ms = frame * 10.0 + 12.5;  // the middle of the frame (25 ms, every 10 ms)
        for (size_t k = 0; k < phones.size(); ++k) {
          if (ms >= phones[k].start && ms < phones[k].end) {
            (*byPhone)[phones[k].name].first += d;
            ++(*byPhone)[phones[k].name].second;
            break;
          }
        }
      }
    }
    const Measured o = Measure(Resample(narrow, kOwnVoiceRate), own);
    sums[0] += p.mcd;
    sums[1] += o.mcd;
    const double espeakSeconds = SoundingSeconds(reference);
    const double diff = espeakSeconds > 0 ? (p.seconds / espeakSeconds - 1) * 100 : 0;
    const double stress = tune.median > 0 ? tune.lastStressed / tune.median : 0;
    const double end = tune.median > 0 ? tune.end / tune.median : 0;
    const bool question = IsQuestion(sentence);
    questions += question ? 1 : 0;
    longer += std::fabs(diff) > 10 ? 1 : 0;
    flatQuestions += question && stress < 1.2 ? 1 : 0;
    risingStatements += !question && end >= 1.0 ? 1 : 0;
    badJoins += joins.bad;
    std::vector<float> referenceScaled;
    for (float v : reference) referenceScaled.push_back(v / 32768.0f);
    const double espeakLevel = LevelDb(referenceScaled);
    const double ptLevel = LevelDb(recordings::FromPcm16(portuguese));
    const double ownLevel = LevelDb(recordings::FromPcm16(own));
    levelSums[0] += espeakLevel;
    levelSums[1] += ptLevel;
    levelSums[2] += ownLevel;
    std::printf("%-3d %-10s %6.2fs %6.2fs %+4.0f%% %4.0f-%-4.0f %6d %6d %6d %4d %7.2f %5.2fx %5.2fx %6.1f %6.1f\n",
                number, question ? "pt (?)" : "pt (.)", espeakSeconds, p.seconds, diff, p.pitchLow, p.pitchHigh,
                p.largestStep, joins.largestJoin, joins.largestInside, joins.bad, p.mcd, stress, end, ptLevel,
                espeakLevel);
    std::printf("%-3s %-10s %7s %6.2fs %5s %4.0f-%-4.0f %6d %6s %6s %4s %7.2f %6s %6s %6.1f\n", "", "own", "", o.seconds,
                "", o.pitchLow, o.pitchHigh, o.largestStep, "-", "-", "-", o.mcd, "", "", ownLevel);
    if (!wavDir.empty()) {
      WriteWave(wavDir + "/espeak_" + std::to_string(number) + ".wav", voiceSamples, espeakRate);
      WriteWave(wavDir + "/own_" + std::to_string(number) + ".wav", std::vector<short>(own.begin(), own.end()), kRate);
    }
  }
  if (number) {
    std::printf("mean MCD: portuguese %.2f dB, own diphone voice %.2f dB\n", sums[0] / number, sums[1] / number);
    std::printf("mean level: eSpeak NG %.1f dBFS, portuguese %.1f dBFS, own diphone voice %.1f dBFS\n",
                levelSums[0] / number, levelSums[1] / number, levelSums[2] / number);
    std::printf("portuguese: %d of %d sentences more than 10%% off eSpeak NG's length, %d of %d questions not rising "
                "20%% at the last stressed syllable, %d of %d statements not falling at the end, %d bad joins\n",
                longer, number, flatQuestions, questions, risingStatements, number - questions, badJoins);
  }
  if (byPhone) {
    std::printf("%-5s %7s %7s\n", "phone", "frames", "MCD dB");
    for (const auto& [name, sum] : *byPhone) std::printf("%-5s %7d %7.2f\n", name.c_str(), sum.second, sum.first / sum.second);
  }
  if (!scratch.empty()) std::remove(scratch.c_str());
  diphone::DiphoneDone();
  espeak_Terminate();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string wavDir;
  std::vector<std::string> sentences;
  bool flatReference = false;  // the reference read with the database's own settings
  bool showLines = false;      // print the lines made from eSpeak NG's phonemes
  bool byPhone = false;        // voices: the distance by the phone of the Portuguese voice
  const bool voices = argc > 1 && std::string(argv[1]) == "voices";
  for (int i = voices ? 2 : 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--flat") {
      flatReference = true;
    } else if (std::string(argv[i]) == "--lines") {
      showLines = true;
    } else if (std::string(argv[i]) == "--by-phone") {
      byPhone = true;
    } else if (std::string(argv[i]) == "--voice" && i + 1 < argc) {
      voiceDir = std::string(argv[++i]) + "/";
    } else if (std::string(argv[i]) == "--wav" && i + 1 < argc) {
      wavDir = argv[++i];
    } else {
      sentences.push_back(argv[i]);
    }
  }
  const int voiceRate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_PHONEME_EVENTS | espeakINITIALIZE_DONT_EXIT);
  if (voiceRate <= 0 || espeak_SetVoiceByName("pt-br") != EE_OK) {
    std::fprintf(stderr, "mbrolacheck: no Brazilian-Portuguese voice\n");
    return 1;
  }
  espeak_SetSynthCallback(Collect);
  espeakRate = voiceRate;
  std::map<std::string, std::pair<double, int>> distances;
  if (voices) return Voices(sentences, wavDir, byPhone ? &distances : nullptr);
  std::string database = std::string(KALIMO_CHECK_DATA) + "/orevatts/br4";
  if (init_MBR(database.data()) < 0) {
    std::fprintf(stderr, "mbrolacheck: cannot open %s\n", database.c_str());
    return 1;
  }
  setNoError_MBR(1);
  std::printf("%-6s %8s %8s %14s %10s %10s %8s %10s\n", "#", "espeak", "ours", "pitch Hz", "join step", "inside", "MCD dB",
              "flat MCD");
  int number = 0;
  for (const std::string& sentence : sentences) {
    ++number;
    voiceSamples.clear();
    voiceEvents.clear();
    espeak_SetParameter(espeakRATE, 150, 0);
    espeak_SetParameter(espeakPITCH, 55, 0);
    espeak_SetParameter(espeakRANGE, 0, 0);
    espeak_Synth(sentence.c_str(), sentence.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    espeak_Synchronize();
    const std::vector<float> flat = Resample(voiceSamples, voiceRate);
    voiceSamples.clear();
    voiceEvents.clear();
    if (!flatReference) {
      espeak_SetParameter(espeakRATE, 175, 0);
      espeak_SetParameter(espeakPITCH, 50, 0);
      espeak_SetParameter(espeakRANGE, 50, 0);
    }
    espeak_Synth(sentence.c_str(), sentence.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    espeak_Synchronize();
    const std::vector<float> reference = Resample(voiceSamples, voiceRate);
    std::vector<int16_t> reference16(reference.begin(), reference.end());
    // Lines: every event up to the next one, pitch measured in the middle of voiced phones.
    std::vector<std::string> lines;
    std::vector<double> joins;  // middles of our phones, ms
    double ms = 0;
    for (size_t k = 0; k < voiceEvents.size(); ++k) {
      const int end = k + 1 < voiceEvents.size() ? voiceEvents[k + 1].sample : static_cast<int>(voiceSamples.size());
      const double duration = (end - voiceEvents[k].sample) * 1000.0 / voiceRate;
      if (duration <= 0) continue;
      const std::string& name = voiceEvents[k].name;
      std::vector<std::string> ours = name[0] == '_' ? std::vector<std::string>{"_"} : OurPhones(name);
      if (ours.empty()) {
        static const std::map<std::string, std::string> nasal = {{"a", "an"}, {"@", "an"}, {"e", "en"}, {"eh", "en"},
                                                                 {"i", "in"}, {"o", "on"}, {"oh", "on"}, {"u", "un"}};
        if (name == "N" && !lines.empty()) {  // the nasal end of a vowel: the vowel is nasal
          const size_t space = lines.back().find(' ');
          if (lines.size() >= 2 && lines.back().substr(0, space) == "y" && lines[lines.size() - 2].rfind("e ", 0) == 0) {
            // eSpeak NG's "eI N" is our "en"
            const double glide = std::stod(lines.back().substr(space + 1));
            lines.pop_back();
            joins.pop_back();
            const size_t at = lines.back().find(' ');
            lines.back() = "en " + std::to_string(std::stod(lines.back().substr(at + 1)) + glide);
          } else {
            auto it = nasal.find(lines.back().substr(0, space));
            if (it != nasal.end()) lines.back() = it->second + lines.back().substr(space);
          }
        }
        if (!lines.empty()) {  // a phoneme of the voice's own: its time goes to the phone before
          const size_t space = lines.back().find(' ');
          const double before = std::stod(lines.back().substr(space + 1));
          lines.back() = lines.back().substr(0, space) + " " + std::to_string(before + duration);
          ms += duration;
        }
        continue;
      }
      const auto middle = static_cast<size_t>((ms + duration / 2) * kRate / 1000);
      const double hz = middle > 400 ? testing_support::PitchAt(reference16, middle - 400, 800, kRate) : 0;
      for (const std::string& phone : ours) {
        const double part = duration / static_cast<double>(ours.size());
        std::string line = phone + " " + std::to_string(part);
        if (hz > 0 && phone != "_") line += " 50 " + std::to_string(static_cast<int>(std::lround(hz)));
        joins.push_back(ms + part / 2);
        lines.push_back(line);
        ms += part;
      }
    }
    if (showLines) {
      for (const std::string& line : lines) std::printf("  %s\n", line.c_str());
    }
    reset_MBR();
    for (const std::string& line : lines) {
      std::string text = line + "\n";
      write_MBR(text.data());
    }
    flush_MBR();
    std::vector<short> ours;
    short buffer[4096];
    for (int n; (n = read_MBR(buffer, 4096)) > 0;) ours.insert(ours.end(), buffer, buffer + n);
    const std::vector<int16_t> ours16(ours.begin(), ours.end());

    std::vector<double> pitches;
    for (size_t at = 0; at + 1600 < ours16.size(); at += 160) {
      const double hz = testing_support::PitchAt(ours16, at, 640, kRate);
      if (hz > 0) pitches.push_back(hz);
    }
    std::sort(pitches.begin(), pitches.end());
    const double low = pitches.empty() ? 0 : pitches[pitches.size() / 10];
    const double high = pitches.empty() ? 0 : pitches[pitches.size() * 9 / 10];
    int joinStep = 0, inside = 0;
    for (size_t k = 0; k < joins.size(); ++k) {
      const auto at = static_cast<size_t>(joins[k] * kRate / 1000);
      joinStep = std::max(joinStep, testing_support::LargestStep(ours16, at > 2 ? at - 2 : 0, at + 2));
      if (k + 1 < joins.size()) {
        const auto next = static_cast<size_t>(joins[k + 1] * kRate / 1000);
        if (next > at + 16) inside = std::max(inside, testing_support::LargestStep(ours16, at + 8, next - 8));
      }
    }
    std::vector<float> oursFloat(ours.begin(), ours.end());
    const double mcd = WarpedDistance(MelCepstra(reference), MelCepstra(oursFloat));  // NOLINT
    const auto referenceCepstra = MelCepstra(reference);
    const double flatMcd = WarpedDistance(referenceCepstra, MelCepstra(flat));
    std::printf("%-6d %7.2fs %7.2fs %6.0f-%-6.0f %10d %10d %8.2f %10.2f\n", number, reference.size() / double(kRate),
                ours.size() / double(kRate), low, high, joinStep, inside, mcd, flatMcd);
    if (!wavDir.empty()) {
      WriteWave(wavDir + "/espeak_" + std::to_string(number) + ".wav", voiceSamples, voiceRate);
      WriteWave(wavDir + "/ours_" + std::to_string(number) + ".wav", ours, kRate);
    }
  }
  close_MBR();
  espeak_Terminate();
  return 0;
}
