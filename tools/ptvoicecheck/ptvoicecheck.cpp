// ptvoicecheck: what the Portuguese voice makes of a text, and how well it agrees with
// eSpeak NG's Brazilian-Portuguese phonemes.
//
// Build the voice's data and the tool, then run from the build tree (it finds share/kalimo/
// beside its bin/ directory):
//
//   cmake --build build --target ptvoicecheck
//   build/bin/ptvoicecheck stages TEXT...          normalised text, tagged tokens, contoured
//                                                  tokens, phone lines, synthesizer lines
//   build/bin/ptvoicecheck contours                pitch targets of the listening sentences
//   build/bin/ptvoicecheck agreement [WORDLIST] [--count 2000] [--seed 6] [--worst 25]
//   options: --dir DIR (the resource files; default share/kalimo/orevatts/)
//            --speed N --pitch N (as the voice's settings; default 0 and 0)
//
// WORDLIST defaults to /usr/share/dict/brazilian (Debian package wbrazilian), one UTF-8
// word per line. Text arguments are UTF-8.
//
// agreement: words drawn with the given seed (mt19937, raw draws, the same draw as the
// diphone voice's check), our phone lines and eSpeak NG's phonemes both mapped to one common
// alphabet; the phoneme error rate is the edit distance summed over the words, divided by
// eSpeak NG's phonemes. The common alphabet is the diphone voice's check's: vowel qualities
// (open and closed e and o) and nasality kept; the reduced and the full a one vowel, glides
// their vowels, a nasal vowel its vowel followed by "~" (after a following glide). Stress
// agrees when both put it on the same syllable (the number of syllable nuclei before it).
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/text_encoding.h"
#include "ptvoice/normalize.h"
#include "ptvoice/pronunciation.h"
#include "ptvoice/prosody.h"
#include "ptvoice/text.h"

namespace {

using Tokens = std::vector<std::string>;

std::string Utf8(const std::string& text) { return platform::Cp1252ToUtf8(text); }

bool LoadVoice(const std::string& dir) {
  const std::string stem = platform::WithTrailingSeparator(dir) + "portug";
  if (!ptvoice::LoadPronunciation(stem + ".nrl", stem + ".exc")) {
    std::fprintf(stderr, "ptvoicecheck: rules or exception words not found in %s\n", dir.c_str());
    return false;
  }
  if (!ptvoice::LoadAbbreviations(stem + ".abr") || !ptvoice::LoadProsody(stem + ".pro") ||
      !ptvoice::LoadDiphoneList(stem + ".dfn")) {
    std::fprintf(stderr, "ptvoicecheck: abbreviations, prosody or diphone list not loaded from %s\n", dir.c_str());
    return false;
  }
  return true;
}

// ---- Stages ----

int Stages(const std::vector<std::string>& texts, double pitchFactor, double durationFactor) {
  for (const std::string& utf8 : texts) {
    const std::string text = platform::Utf8ToCp1252(utf8);
    const std::string normalized = ptvoice::NormalizeText(text);
    std::printf("text:       %s\nnormalised: %s\n", utf8.c_str(), Utf8(normalized).c_str());
    const auto tagged = ptvoice::ClassifyWords(normalized);
    std::printf("tagged:    ");
    for (const auto& t : tagged) std::printf(" %s", Utf8(t).c_str());
    const auto contoured = ptvoice::AssignContours(tagged, true);
    std::printf("\ncontoured: ");
    for (const auto& t : contoured) std::printf(" %s", Utf8(t).c_str());
    const auto phones = ptvoice::BuildPhoneList(contoured);
    std::printf("\nphones:    ");
    for (const auto& p : phones) std::printf(" %s", p.empty() ? "/" : Utf8(p).c_str());
    std::printf("\nlines:\n");
    for (const auto& l : ptvoice::BuildMbrolaLines(phones, pitchFactor, durationFactor)) {
      std::printf("  %s\n", Utf8(l).c_str());
    }
    std::printf("\n");
  }
  return 0;
}

// ---- Contours ----

const std::vector<std::string> kListeningSentences = {
    "Google - o que voc\xEA deseja buscar?",
    "Mais buscas?",
    "N\xE3o consegui achar o que voc\xEA procurava.",
    "Voc\xEA quer restringir a busca aos sites brasileiros?",
    "Quantas p\xE1ginas de resultados voc\xEA quer?",
    "At\xE9 a pr\xF3xima, pessoal!",
    "O computador n\xE3o est\xE1 ligado \xE0 Internet.",
    "Texto inicial da p\xE1gina: a cidade de S\xE3o Paulo tem doze milh\xF5" "es de habitantes.",
    "Qual \xE9 o endere\xE7o do Dr. Silva na Av. Paulista?",
    "Abrindo a p\xE1gina no navegador, aguarde um momento.",
};

// Pitch targets of the words' phones (pauses left out), in order.
std::vector<int> PitchTargets(const std::vector<std::string>& lines) {
  std::vector<int> targets;
  bool inWord = false;
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    if (line.front() == ';') {
      inWord = line.size() > 1 && line[1] != ' ' && std::string(",.:;!?()-").find(line[1]) == std::string::npos;
      continue;
    }
    int duration = 0, position = 0, hertz = 0;
    char phone[16];
    if (inWord && line.front() != '_' &&
        std::sscanf(line.c_str(), "%15s %d %d %d", phone, &duration, &position, &hertz) == 4) {
      targets.push_back(hertz);
    }
  }
  return targets;
}

int Contours(double pitchFactor, double durationFactor) {
  for (const std::string& text : kListeningSentences) {
    const auto phones = ptvoice::BuildPhoneList(
        ptvoice::AssignContours(ptvoice::ClassifyWords(ptvoice::NormalizeText(text)), true));
    const auto targets = PitchTargets(ptvoice::BuildMbrolaLines(phones, pitchFactor, durationFactor));
    std::printf("%s\n", Utf8(text).c_str());
    if (targets.empty()) {
      std::printf("  no pitch targets\n");
      continue;
    }
    const auto [low, high] = std::minmax_element(targets.begin(), targets.end());
    std::printf("  targets %zu, range %d..%d Hz, last two: %d %d\n", targets.size(), *low, *high,
                targets.size() > 1 ? targets[targets.size() - 2] : targets.back(), targets.back());
  }
  return 0;
}

// ---- Agreement ----

void Canonicalise(Tokens& tokens) {
  Tokens merged;
  for (const std::string& t : tokens) {
    if (t == "~" && !merged.empty() && merged.back() == "~") continue;
    merged.push_back(t);
  }
  for (size_t i = 0; i + 1 < merged.size(); ++i) {
    if (merged[i] == "~" && (merged[i + 1] == "i" || merged[i + 1] == "u")) std::swap(merged[i], merged[i + 1]);
  }
  tokens = merged;
}

bool IsNucleusPhone(const std::string& phone) {
  static const std::vector<std::string> vowels = {"a", "@", "e", "eh", "i", "o", "oh", "u",
                                                  "an", "en", "in", "on", "un"};
  return std::find(vowels.begin(), vowels.end(), phone) != vowels.end();
}

struct Reading {
  Tokens tokens;
  int stressedSyllable = -1;
  std::string phones;  // as written, for the report
};

Reading OurReading(const std::string& word) {
  static const std::map<std::string, Tokens> kMap = {
      {"a", {"a"}},       {"@", {"a"}},       {"e", {"e"}},       {"eh", {"E"}},      {"i", {"i"}},
      {"o", {"o"}},       {"oh", {"O"}},      {"u", {"u"}},       {"an", {"a", "~"}}, {"en", {"e", "~"}},
      {"in", {"i", "~"}}, {"on", {"o", "~"}}, {"un", {"u", "~"}}, {"y", {"i"}},       {"w", {"u"}},
      {"x", {"S"}},       {"j", {"Z"}},       {"nh", {"J"}},      {"lh", {"l", "i"}}, {"rr", {"x"}},
      {"r2", {"r"}},      {"s2", {"s"}},      {"tch", {"tS"}},    {"dj", {"dZ"}},
  };
  std::string upper = ptvoice::UpperText(word);
  ptvoice::FindException(upper);
  const int stress = ptvoice::IsUnstressedWord(upper) ? 0 : ptvoice::FindStressedLetter(upper);
  ptvoice::PhoneList lines;
  ptvoice::WordToPhones(upper, stress, lines);
  Reading reading;
  // Syllable nuclei: vowel phones, except an unstressed i or u right after a vowel.
  int nuclei = 0;
  bool afterVowel = false;
  for (std::string phone : lines) {
    if (phone.empty()) continue;
    bool stressed = false;
    if (phone.front() == '>') {
      phone.erase(0, 1);
      reading.stressedSyllable = nuclei;
      stressed = true;
    }
    if (!phone.empty() && static_cast<unsigned char>(phone.front()) == 168) phone.erase(0, 1);
    reading.phones += (stressed ? ">" : "") + phone + " ";
    const bool vowel = IsNucleusPhone(phone);
    if (vowel && (stressed || !afterVowel || (phone != "i" && phone != "u"))) ++nuclei;
    afterVowel = vowel || phone == "y" || phone == "w";
    const auto found = kMap.find(phone);
    if (found != kMap.end()) {
      reading.tokens.insert(reading.tokens.end(), found->second.begin(), found->second.end());
    } else {
      reading.tokens.push_back(phone);
    }
  }
  Canonicalise(reading.tokens);
  return reading;
}

Reading VoiceReading(const std::string& mnemonics) {
  struct Entry {
    const char* name;
    Tokens tokens;
  };
  static const std::vector<Entry> kMap = {
      {"&U~", {"a", "u", "~"}}, {"&~", {"a", "~"}}, {"e~", {"e", "~"}}, {"i~", {"i", "~"}}, {"o~", {"o", "~"}},
      {"u~", {"u", "~"}}, {"U~", {"u", "~"}}, {"tS", {"tS"}}, {"dZ", {"dZ"}}, {"n^", {"J"}}, {"l^", {"l", "i"}},
      {"@-", {}}, {"&", {"a"}}, {"U", {"u"}}, {"I", {"i"}}, {"y", {"i"}}, {"j", {"i"}}, {"w", {"u"}},
      {"*", {"r"}}, {"R", {"r"}}, {"h", {"x"}}, {"N", {"~"}}, {"@", {}}, {"'", {}}, {",", {}}, {";", {}},
      {"-", {}}, {"_", {}}, {":", {}}, {" ", {}}, {"\n", {}}, {"|", {}},
  };
  // Syllable nuclei: vowels, except the glides j and w, and I, U or y right after a vowel.
  static const std::string kVowels = "a&eEiIoOuUyjw@";
  static const std::string kGlides = "IUy";
  Reading reading;
  int nuclei = 0;
  bool afterVowel = false;
  size_t i = 0;
  while (i < mnemonics.size()) {
    const char c = mnemonics[i];
    if (c == '\'' && reading.stressedSyllable < 0) reading.stressedSyllable = nuclei;
    if (kVowels.find(c) != std::string::npos && !(c == '@' && i + 1 < mnemonics.size() && mnemonics[i + 1] == '-')) {
      if (c != 'j' && c != 'w' && !(afterVowel && kGlides.find(c) != std::string::npos)) ++nuclei;
      afterVowel = true;
    } else if (c != '~' && c != 'N') {
      afterVowel = false;
    }
    bool matched = false;
    for (const Entry& e : kMap) {
      const size_t n = std::strlen(e.name);
      if (mnemonics.compare(i, n, e.name) == 0) {
        reading.tokens.insert(reading.tokens.end(), e.tokens.begin(), e.tokens.end());
        // a matched run of more than one character: its later characters are not nuclei
        for (size_t k = 1; k < n; ++k) {
          const char later = mnemonics[i + k];
          if (later == '\'' && reading.stressedSyllable < 0) reading.stressedSyllable = nuclei;
        }
        i += n;
        matched = true;
        break;
      }
    }
    if (!matched) reading.tokens.push_back(std::string(1, mnemonics[i++]));
  }
  Canonicalise(reading.tokens);
  reading.phones = mnemonics;
  return reading;
}

size_t EditDistance(const Tokens& a, const Tokens& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string Join(const Tokens& tokens) {
  std::string out;
  for (const auto& t : tokens) out += t + " ";
  if (!out.empty()) out.pop_back();
  return out;
}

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

std::string VoicePhonemes(const std::string& utf8) {
  std::string out;
  const void* position = utf8.c_str();
  while (position) {
    const char* clause = espeak_TextToPhonemes(&position, espeakCHARS_UTF8, 0);
    if (clause) out += clause;
  }
  return out;
}

int Agreement(const std::vector<std::string>& words, int count, unsigned seed, int worst) {
  if (espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT) <= 0 ||
      espeak_SetVoiceByName("pt-br") != EE_OK) {
    std::fprintf(stderr, "ptvoicecheck: eSpeak NG's Brazilian-Portuguese voice did not start\n");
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
    Reading ours, voice;
  };
  std::vector<Scored> scored;
  size_t errors = 0, reference = 0, stressCompared = 0, stressAgreed = 0;
  std::vector<std::string> stressDiffers;
  for (size_t i = 0; i < n; ++i) {
    const std::string& word = words[order[i]];
    Reading ours = OurReading(platform::Utf8ToCp1252(word));
    Reading voice = VoiceReading(VoicePhonemes(word));
    const size_t e = EditDistance(ours.tokens, voice.tokens);
    errors += e;
    reference += voice.tokens.size();
    ++stressCompared;
    if (ours.stressedSyllable == voice.stressedSyllable) {
      ++stressAgreed;
    } else if (stressDiffers.size() < static_cast<size_t>(worst)) {
      stressDiffers.push_back(word + "  ours: " + Utf8(ours.phones) + " (" + std::to_string(ours.stressedSyllable) +
                              ")  voice: " + voice.phones + " (" + std::to_string(voice.stressedSyllable) + ")");
    }
    scored.push_back({word, e, ours, voice});
  }
  std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) { return a.errors > b.errors; });
  std::printf("words: %zu (seed %u), phonemes of the voice: %zu, edits: %zu, phoneme error rate: %.2f%%\n", n, seed,
              reference, errors, 100.0 * errors / std::max<size_t>(1, reference));
  size_t exact = 0;
  for (const auto& s : scored) exact += s.errors == 0;
  std::printf("words in full agreement: %zu (%.1f%%)\n", exact, 100.0 * exact / std::max<size_t>(1, n));
  std::printf("stress on the same syllable: %zu of %zu (%.1f%%)\n", stressAgreed, stressCompared,
              100.0 * stressAgreed / std::max<size_t>(1, stressCompared));
  for (int i = 0; i < worst && i < static_cast<int>(scored.size()); ++i) {
    const auto& s = scored[static_cast<size_t>(i)];
    std::printf("  %-20s %zu  ours: %-30s voice: %s\n", s.word.c_str(), s.errors, Join(s.ours.tokens).c_str(),
                Join(s.voice.tokens).c_str());
  }
  for (const auto& line : stressDiffers) std::printf("  stress: %s\n", line.c_str());
  espeak_Terminate();
  return 0;
}

std::string Option(std::vector<std::string>& args, const std::string& name, const std::string& fallback) {
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == name) {
      std::string value = args[i + 1];
      args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
      return value;
    }
  }
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::fprintf(stderr, "usage: ptvoicecheck stages|contours|agreement ... (see the source)\n");
    return 2;
  }
  const std::string command = args.front();
  args.erase(args.begin());
  const std::string dir = Option(args, "--dir", platform::DataDir() + "orevatts/");
  const int speed = std::atoi(Option(args, "--speed", "0").c_str());
  const int pitch = std::atoi(Option(args, "--pitch", "0").c_str());
  const int count = std::atoi(Option(args, "--count", "2000").c_str());
  const unsigned seed = static_cast<unsigned>(std::atol(Option(args, "--seed", "6").c_str()));
  const int worst = std::atoi(Option(args, "--worst", "25").c_str());
  if (!LoadVoice(dir)) return 1;
  const double pitchFactor = (pitch + 11) / 11.0;
  const double durationFactor = 0.8 - speed / 15.0;
  if (command == "stages") return Stages(args, pitchFactor, durationFactor);
  if (command == "contours") return Contours(pitchFactor, durationFactor);
  if (command == "agreement") {
    const std::string list = args.empty() ? "/usr/share/dict/brazilian" : args.front();
    return Agreement(ReadWords(list), count, seed, worst);
  }
  std::fprintf(stderr, "ptvoicecheck: unknown command %s\n", command.c_str());
  return 2;
}
