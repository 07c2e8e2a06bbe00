// voicecheck: how well the diphone voice covers and pronounces a word list.
//
// Build the data and the tool, then run from the build tree (it finds share/kalimo/ beside
// its bin/ directory):
//
//   cmake --build build --target voicecheck
//   build/bin/voicecheck coverage  [WORDLIST] [--db DIFONES2]     every word of the list
//   build/bin/voicecheck agreement [WORDLIST] [--count 2000] [--seed 6] [--worst 25]
//   build/bin/voicecheck translate WORD...                        phone strings
//   build/bin/voicecheck exceptions                               exception words not stressed once
//   build/bin/voicecheck render OUT.wav TEXT [--db DIFONES2] [--speed 3]
//
// WORDLIST defaults to /usr/share/dict/brazilian (Debian package wbrazilian), one UTF-8
// word per line. Text arguments are UTF-8.
//
// coverage: a word gives sound when its phone string makes at least one sample; a lookup is a
// unit name built from the phone string (fallbacks not counted); it is found when the index
// has it, and it ends in noise when a fallback of it had to play noise.
//
// agreement: words drawn with the given seed (mt19937, raw draws), our phone string and the
// voice's own phonemes for the word both mapped to one common alphabet (below); the phoneme
// error rate is the edit distance summed over the words, divided by the voice's phonemes.
// The common alphabet keeps the vowel qualities (open and closed e and o) and nasality, and
// sets aside what only one side writes: the reduced a and the full a are one vowel, glides
// are their vowels, and a nasal vowel is its vowel followed by "~" (after a following glide).
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "diphone/diphone.h"
#include "diphone/translator.h"
#include "phone_alphabet.h"
#include "phone_compare.h"
#include "platform/paths.h"
#include "platform/text_encoding.h"
#include "settings/ini.h"

namespace {

using phonecompare::Canonicalise;
using phonecompare::EditDistance;
using phonecompare::Join;
using phonecompare::Tokens;

// ---- Common alphabet ----

Tokens OurTokens(const std::string& phones) {
  static const std::map<std::string, std::vector<std::string>> kMap = {
      {"a", {"a"}},      {"a^", {"a"}},     {"e", {"E"}},      {"e^", {"e"}},     {"i", {"i"}},
      {"i^", {"i"}},     {"o", {"O"}},      {"o^", {"o"}},     {"u", {"u"}},      {"u^", {"u"}},
      {"a~", {"a", "~"}}, {"e~", {"e", "~"}}, {"i~", {"i", "~"}}, {"o~", {"o", "~"}}, {"u~", {"u", "~"}},
      {"y", {"i"}},      {"w", {"u"}},      {"ch", {"S"}},     {"j", {"Z"}},      {"nh", {"J"}},
      {"lh", {"l", "i"}}, {"rr", {"x"}},    {"tch", {"tS"}},   {"dj", {"dZ"}},
  };
  Tokens out;
  for (const unitdb::Phone& phone : unitdb::SplitPhones(phones)) {
    auto found = kMap.find(phone.symbol);
    if (found != kMap.end()) {
      out.insert(out.end(), found->second.begin(), found->second.end());
    } else {
      out.push_back(phone.symbol);
    }
  }
  Canonicalise(out);
  return out;
}

// ---- Set-up ----

std::vector<std::string> ReadWords(const std::string& path) {
  std::vector<std::string> words;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) words.push_back(line);
  }
  return words;
}

bool StartVoice(const std::string& db) {
  diphone::DiphoneDbName = db;
  const std::string data = platform::DataDir();
  const std::string units = data + "som/difones";
  const std::string letters = platform::DirectoryExists(data + "som/letras") ? data + "som/letras" : units;
  const int code = diphone::DiphoneInit(letters, units);
  if (code != 0) {
    std::fprintf(stderr, "voicecheck: the diphone voice in %s did not start (code %d)\n", units.c_str(), code);
    return false;
  }
  return true;
}

std::string ToProgramText(const std::string& utf8) { return platform::Utf8ToCp1252(utf8); }

// ---- Coverage ----

struct LookupTally {
  long lookups = 0;
  long found = 0;
  long noisy = 0;  // lookups whose fallbacks had to play noise
  std::map<std::string, long> missing;
  bool currentNoisy = false;
  bool inLookup = false;
  size_t samples = 0;
};
LookupTally tally;

void Close(LookupTally& t) {
  if (t.inLookup && t.currentNoisy) ++t.noisy;
  t.inLookup = false;
  t.currentNoisy = false;
}

void Observe(std::string_view name, int depth, diphone::LookupOutcome outcome) {
  if (!name.empty() && name.front() == '_') return;  // letter recordings are not units
  if (depth == 0) {
    Close(tally);
    ++tally.lookups;
    tally.inLookup = true;
    if (outcome == diphone::LookupOutcome::kFound) {
      ++tally.found;
    } else {
      ++tally.missing[std::string(name)];
    }
  }
  if (outcome == diphone::LookupOutcome::kNoise) tally.currentNoisy = true;
}

void CountSamples(const uint8_t*, size_t size) { tally.samples += size - 44; }

int Coverage(const std::vector<std::string>& words) {
  diphone::SetLookupObserver(Observe);
  diphone::SetBufferHook(CountSamples);
  long silent = 0;
  std::map<std::string, long> missingNames;
  std::vector<std::string> silentWords;
  std::vector<std::string> noisyWords;
  for (const std::string& word : words) {
    tally.samples = 0;
    const long noisyBefore = tally.noisy;
    diphone::DiphoneSpeak(diphone::TranslateToPhones(ToProgramText(word)), false);
    Close(tally);
    if (tally.samples == 0) {
      ++silent;
      if (silentWords.size() < 20) silentWords.push_back(word);
    }
    if (tally.noisy > noisyBefore && noisyWords.size() < 20) noisyWords.push_back(word);
  }
  std::printf("words: %zu, words without sound: %ld\n", words.size(), silent);
  std::printf("unit lookups: %ld, found in the index: %ld (%.2f%%), ending in noise: %ld (%.3f%%), "
              "without noise: %.3f%%\n",
              tally.lookups, tally.found, 100.0 * tally.found / std::max(1L, tally.lookups), tally.noisy,
              100.0 * tally.noisy / std::max(1L, tally.lookups),
              100.0 - 100.0 * tally.noisy / std::max(1L, tally.lookups));
  std::vector<std::pair<long, std::string>> names;
  for (const auto& [name, times] : tally.missing) names.emplace_back(times, name);
  std::sort(names.rbegin(), names.rend());
  for (size_t i = 0; i < names.size() && i < 15; ++i) std::printf("  not in the index: %-10s %ld\n", names[i].second.c_str(), names[i].first);
  for (const auto& w : silentWords) std::printf("  silent: %s\n", w.c_str());
  for (const auto& w : noisyWords) std::printf("  noise: %s  %s\n", w.c_str(), diphone::TranslateToPhones(ToProgramText(w)).c_str());
  return 0;
}

// ---- Agreement ----

int Agreement(const std::vector<std::string>& words, int count, unsigned seed, int worst) {
  if (espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT) <= 0 ||
      espeak_SetVoiceByName("pt-br") != EE_OK) {
    std::fprintf(stderr, "voicecheck: eSpeak NG's Brazilian-Portuguese voice did not start\n");
    return 1;
  }
  // Partial Fisher-Yates on raw mt19937 draws, the same on every system.
  std::vector<size_t> order(words.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::mt19937 draw(seed);
  const size_t n = std::min<size_t>(static_cast<size_t>(count), order.size());
  for (size_t i = 0; i < n; ++i) std::swap(order[i], order[i + draw() % (order.size() - i)]);

  struct Scored {
    std::string word;
    size_t errors;
    Tokens ours, voice;
  };
  std::vector<Scored> scored;
  size_t errors = 0;
  size_t reference = 0;
  for (size_t i = 0; i < n; ++i) {
    const std::string& word = words[order[i]];
    Tokens ours = OurTokens(diphone::TranslateToPhones(ToProgramText(word)));
    Tokens voice = phonecompare::EspeakTokens(phonecompare::EspeakPhonemes(word));
    const size_t e = EditDistance(ours, voice);
    errors += e;
    reference += voice.size();
    scored.push_back({word, e, ours, voice});
  }
  std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) { return a.errors > b.errors; });
  std::printf("words: %zu (seed %u), phonemes of the voice: %zu, edits: %zu, phoneme error rate: %.2f%%\n", n, seed,
              reference, errors, 100.0 * errors / std::max<size_t>(1, reference));
  size_t exact = 0;
  for (const auto& s : scored) exact += s.errors == 0;
  std::printf("words in full agreement: %zu (%.1f%%)\n", exact, 100.0 * exact / std::max<size_t>(1, n));
  for (int i = 0; i < worst && i < static_cast<int>(scored.size()); ++i) {
    std::printf("  %-20s %zu  ours: %-30s voice: %s\n", scored[static_cast<size_t>(i)].word.c_str(),
                scored[static_cast<size_t>(i)].errors, Join(scored[static_cast<size_t>(i)].ours).c_str(),
                Join(scored[static_cast<size_t>(i)].voice).c_str());
  }
  espeak_Terminate();
  return 0;
}

// ---- Exceptions ----

int Exceptions() {
  std::ifstream file(platform::NativePath(platform::DataDir() + "som/difones/portug.exc"), std::ios::binary);
  std::string line;
  int flagged = 0;
  while (std::getline(file, line)) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string word = line.substr(0, equals);
    if (line.find(' ', equals) != std::string::npos) continue;  // letter by letter: each name stressed
    const std::string phones = diphone::TranslateToPhones(word);
    int stressed = 0;
    int vowels = 0;
    for (const auto& phone : unitdb::SplitPhones(phones)) {
      if (std::string_view("aeiou").find(phone.symbol[0]) != std::string_view::npos) ++vowels;
      stressed += phone.stressed;
    }
    if (stressed != 1 && vowels > 1) {
      std::printf("%-16s %d stressed  %s\n", word.c_str(), stressed, phones.c_str());
      ++flagged;
    }
  }
  std::printf("%d exception words not stressed once\n", flagged);
  return 0;
}

// ---- Rendering ----

std::vector<uint8_t> rendered;
void Keep(const uint8_t* image, size_t size) { rendered.insert(rendered.end(), image + 44, image + size); }

int Render(const std::string& path, const std::string& text, int speed) {
  // The speed's settings from the installed defaults, as the program reads them.
  settings::SetIniDefaultsFile(platform::NativePath(platform::DataDir() + "KALIMO.INI"));
  const std::string s = std::to_string(speed);
  auto number = [&](const char* key, int fallback) {
    const std::string value = settings::ReadIniValue("SINTETIZADOR", std::string(key) + s);
    return value.empty() ? fallback : std::atoi(value.c_str());
  };
  diphone::DiphoneSetParams(number("CORTEFON", 400), number("SOBRAFON", 0), number("INTERPAL", 100));
  diphone::SetBufferHook(Keep);
  diphone::DiphoneSpeak(diphone::TranslateToPhones(ToProgramText(text)), false);
  std::string out = "RIFF";
  auto le = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  le(static_cast<uint32_t>(36 + rendered.size()), 4);
  out += "WAVEfmt ";
  le(16, 4);
  le(1, 2);
  le(1, 2);
  le(11025, 4);
  le(11025, 4);
  le(1, 2);
  le(8, 2);
  out += "data";
  le(static_cast<uint32_t>(rendered.size()), 4);
  out.append(rendered.begin(), rendered.end());
  std::ofstream(path, std::ios::binary) << out;
  std::printf("%s: %.2f s\n", path.c_str(), rendered.size() / 11025.0);
  return 0;
}

std::string Option(std::vector<std::string>& args, const std::string& name, const std::string& fallback) {
  auto it = std::find(args.begin(), args.end(), name);
  if (it == args.end() || it + 1 == args.end()) return fallback;
  std::string value = *(it + 1);
  args.erase(it, it + 2);
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::fprintf(stderr, "usage: voicecheck coverage|agreement|translate|exceptions|render ... (see the source)\n");
    return 2;
  }
  const std::string command = args.front();
  args.erase(args.begin());
  const std::string db = Option(args, "--db", "DIFONES2");
  const int count = std::atoi(Option(args, "--count", "2000").c_str());
  const unsigned seed = static_cast<unsigned>(std::atol(Option(args, "--seed", "6").c_str()));
  const int worst = std::atoi(Option(args, "--worst", "25").c_str());
  const int speed = std::atoi(Option(args, "--speed", "3").c_str());
  if (!StartVoice(db)) return 1;
  const std::string list = args.empty() ? "/usr/share/dict/brazilian" : args.front();
  if (command == "coverage") return Coverage(ReadWords(list));
  if (command == "agreement") return Agreement(ReadWords(list), count, seed, worst);
  if (command == "exceptions") return Exceptions();
  if (command == "translate") {
    for (const auto& word : args) std::printf("%s\t%s\n", word.c_str(), platform::Cp1252ToUtf8(diphone::TranslateToPhones(ToProgramText(word))).c_str());
    return 0;
  }
  if (command == "render" && args.size() >= 2) return Render(args[0], args[1], speed);
  std::fprintf(stderr, "voicecheck: unknown command %s\n", command.c_str());
  return 2;
}
