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

#include "agreement.h"
#include "platform/paths.h"
#include "platform/text_encoding.h"
#include "ptvoice/normalize.h"
#include "ptvoice/pronunciation.h"
#include "ptvoice/prosody.h"
#include "ptvoice/text.h"

namespace {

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

int Agreement(const std::vector<std::string>& words, int count, unsigned seed, int worst) {
  ptvoicecheck::AgreementResult r;
  if (!ptvoicecheck::MeasureAgreement(words, static_cast<size_t>(std::max(0, count)), seed, r)) {
    std::fprintf(stderr, "ptvoicecheck: eSpeak NG's Brazilian-Portuguese voice did not start\n");
    return 1;
  }
  std::printf("words: %zu (seed %u), phonemes of the voice: %zu, edits: %zu, phoneme error rate: %.2f%%\n", r.words,
              seed, r.voicePhonemes, r.edits, r.PhonemeErrorRate());
  std::printf("words in full agreement: %zu (%.1f%%)\n", r.exact, 100.0 * r.exact / std::max<size_t>(1, r.words));
  std::printf("stress on the same syllable: %zu of %zu (%.1f%%)\n", r.stressAgreed, r.words, r.StressAgreement());
  for (int i = 0; i < worst && i < static_cast<int>(r.scored.size()); ++i) {
    const auto& s = r.scored[static_cast<size_t>(i)];
    std::printf("  %-20s %zu  ours: %-30s voice: %s\n", s.word.c_str(), s.errors,
                ptvoicecheck::Join(s.ours.tokens).c_str(), ptvoicecheck::Join(s.voice.tokens).c_str());
  }
  int shown = 0;
  for (const auto& s : r.scored) {
    if (shown >= worst) break;
    if (s.ours.stressedSyllable == s.voice.stressedSyllable) continue;
    ++shown;
    std::printf("  stress: %s  ours: %s(%d)  voice: %s (%d)\n", s.word.c_str(), Utf8(s.ours.phones).c_str(),
                s.ours.stressedSyllable, s.voice.phones.c_str(), s.voice.stressedSyllable);
  }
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
    return Agreement(ptvoicecheck::ReadWords(list), count, seed, worst);
  }
  std::fprintf(stderr, "ptvoicecheck: unknown command %s\n", command.c_str());
  return 2;
}
