// Agreement of the Portuguese voice's phones with eSpeak NG's Brazilian-Portuguese phonemes,
// over words drawn from a word list. Both sides are mapped to one common alphabet (the
// diphone voice's check's): vowel qualities (open and closed e and o) and nasality kept; the
// reduced and the full a one vowel, glides their vowels, a nasal vowel its vowel followed by
// "~" (after a following glide). The phoneme error rate is the edit distance summed over the
// words, divided by eSpeak NG's phonemes. Stress agrees when both put it on the same syllable
// (the number of syllable nuclei before it). The voice's tables must be loaded.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "phone_compare.h"

namespace ptvoicecheck {

using phonecompare::Join;
using phonecompare::Tokens;

struct Reading {
  Tokens tokens;
  int stressedSyllable = -1;
  std::string phones;  // as written, for reports
};

struct ScoredWord {
  std::string word;  // UTF-8
  size_t errors = 0;
  Reading ours, voice;
};

struct AgreementResult {
  size_t words = 0;
  size_t voicePhonemes = 0;
  size_t edits = 0;
  size_t exact = 0;
  size_t stressAgreed = 0;
  std::vector<ScoredWord> scored;  // most edits first
  double PhonemeErrorRate() const { return voicePhonemes ? 100.0 * edits / voicePhonemes : 0.0; }
  double StressAgreement() const { return words ? 100.0 * stressAgreed / words : 0.0; }
};

std::vector<std::string> ReadWords(const std::string& path);
// count words drawn with the seed (mt19937, raw draws, partial Fisher-Yates); false when
// eSpeak NG's voice does not start.
bool MeasureAgreement(const std::vector<std::string>& words, size_t count, unsigned seed, AgreementResult& result);
}  // namespace ptvoicecheck
