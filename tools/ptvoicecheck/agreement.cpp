/*
 * Scores how far our letter-to-phone rules agree with eSpeak NG's Brazilian-Portuguese voice on a
 * repeatable random sample of words. Each word is read twice, by OurReading and by VoiceReading,
 * and both give tokens of the common alphabet and the index of the stressed syllable.
 * MeasureAgreement starts eSpeak NG before the first reading, counts the edits between the two
 * token lists, adds up the totals and sorts the worst words to the front.
 */
#include "agreement.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <random>

#include "platform/text_encoding.h"
#include "ptvoice/pronunciation.h"
#include "ptvoice/text.h"

namespace ptvoicecheck {
namespace {

using phonecompare::Canonicalise;
using phonecompare::EditDistance;

// The glides y, w, wn and yn are absent, so they never count as a syllable.
bool IsNucleusPhone(const std::string& phone) {
  static const std::vector<std::string> vowels = {"a",  "@",  "e",  "eh", "i",  "o",  "oh", "u",
                                                  "u2", "i2", "an", "en", "in", "on", "un"};
  return std::find(vowels.begin(), vowels.end(), phone) != vowels.end();
}

Reading OurReading(const std::string& word) {
  // Each phone is looked up once, so "rr" gives "x" and stays so, although our own "x" becomes
  // "S". Phones without an entry, such as "p", pass through unchanged.
  static const std::map<std::string, Tokens> kMap = {
      {"a", {"a"}},       {"@", {"a"}},       {"e", {"e"}},       {"eh", {"E"}},      {"i", {"i"}},
      {"o", {"o"}},       {"oh", {"O"}},      {"u", {"u"}},       {"an", {"a", "~"}}, {"en", {"e", "~"}},
      {"in", {"i", "~"}}, {"on", {"o", "~"}}, {"un", {"u", "~"}}, {"y", {"i"}},       {"w", {"u"}},
      {"x", {"S"}},       {"j", {"Z"}},       {"nh", {"J"}},      {"lh", {"l", "i"}}, {"rr", {"x"}},
      {"r2", {"r"}},      {"s2", {"s"}},      {"tch", {"tS"}},    {"dj", {"dZ"}},
      // reduced final vowels, nasal glides and the cluster r: their full vowel, glide or r
      {"u2", {"u"}},      {"i2", {"i"}},      {"wn", {"u"}},      {"yn", {"i"}},      {"rc", {"r"}},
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
      // Set before this phone is counted, so the index starts at 0: a stress mark on the second
      // nucleus gives 1. Without any mark the field keeps its initial value.
      reading.stressedSyllable = nuclei;
      stressed = true;
    }
    if (!phone.empty() && static_cast<unsigned char>(phone.front()) == 168) phone.erase(0, 1);
    reading.phones += (stressed ? ">" : "") + phone + " ";
    const bool vowel = IsNucleusPhone(phone);
    // "a" then "i" is one nucleus, a diphthong, but "a" then ">i" is two, because the stress shows
    // a syllable of its own.
    if (vowel && (stressed || !afterVowel || (phone != "i" && phone != "u"))) ++nuclei;
    afterVowel = vowel || phone == "y" || phone == "w";
    const auto found = kMap.find(phone);
    if (found != kMap.end()) {
      reading.tokens.insert(reading.tokens.end(), found->second.begin(), found->second.end());
    } else {
      reading.tokens.push_back(phone);
    }
  }
  // Both readings end with this step, so a repeated or differently placed nasal mark does not
  // count as an edit.
  Canonicalise(reading.tokens);
  return reading;
}

Reading VoiceReading(const std::string& mnemonics) {
  // Syllable nuclei: vowels, except the glides j and w, and I, U or y right after a vowel.
  static const std::string kVowels = "a&eEiIoOuUyjw@";
  static const std::string kGlides = "IUy";
  Reading reading;
  int nuclei = 0;
  bool afterVowel = false;
  size_t i = 0;
  while (i < mnemonics.size()) {
    const char c = mnemonics[i];
    // Only the first stress mark counts; a negative index means that none has been seen yet.
    if (c == '\'' && reading.stressedSyllable < 0) reading.stressedSyllable = nuclei;
    if (kVowels.find(c) != std::string::npos && !(c == '@' && i + 1 < mnemonics.size() && mnemonics[i + 1] == '-')) {
      if (c != 'j' && c != 'w' && !(afterVowel && kGlides.find(c) != std::string::npos)) ++nuclei;
      // The glides j and w also set this, though they add no nucleus. A nasal sign leaves it as it
      // was, while a stress mark clears it, so a U that follows a vowel and a stress mark is
      // counted.
      afterVowel = true;
    } else if (c != '~' && c != 'N') {
      afterVowel = false;
    }
    bool matched = false;
    for (const phonecompare::MnemonicTokens& e : phonecompare::EspeakMnemonics()) {
      const size_t n = std::strlen(e.mnemonic);
      // Near the end of the text compare sees only what is left, so a longer mnemonic just fails
      // to match. Mnemonics must not be empty, since i advances by their length.
      if (mnemonics.compare(i, n, e.mnemonic) == 0) {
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
    // An unknown character becomes a token of its own, so it still weighs in the edit count.
    if (!matched) reading.tokens.push_back(std::string(1, mnemonics[i++]));
  }
  Canonicalise(reading.tokens);
  reading.phones = mnemonics;
  return reading;
}

}  // namespace

// A file that cannot be opened gives an empty list, the same as an empty file.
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

bool MeasureAgreement(const std::vector<std::string>& words, size_t count, unsigned seed, AgreementResult& result) {
  if (espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT) <= 0 ||
      espeak_SetVoiceByName("pt-br") != EE_OK) {
    return false;
  }
  // Partial Fisher-Yates on raw mt19937 draws, the same on every system.
  std::vector<size_t> order(words.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::mt19937 draw(seed);
  const size_t n = std::min(count, order.size());
  // Step i swaps in one of the entries not yet drawn, so no position comes up twice: with 5 words
  // the first draw is from 0 to 4, the second from 1 to 4. Standard distributions may differ
  // between libraries, the raw draws do not.
  for (size_t i = 0; i < n; ++i) std::swap(order[i], order[i + draw() % (order.size() - i)]);

  result = AgreementResult{};
  result.words = n;
  for (size_t i = 0; i < n; ++i) {
    const std::string& word = words[order[i]];
    ScoredWord s;
    s.word = word;
    // Our rules take the word in code page 1252, while eSpeak NG gets the UTF-8 original.
    s.ours = OurReading(platform::Utf8ToCp1252(word));
    s.voice = VoiceReading(phonecompare::EspeakPhonemes(word));
    s.errors = EditDistance(s.ours.tokens, s.voice.tokens);
    result.edits += s.errors;
    result.voicePhonemes += s.voice.tokens.size();
    result.exact += s.errors == 0;
    // Two readings without any stress mark also agree.
    result.stressAgreed += s.ours.stressedSyllable == s.voice.stressedSyllable;
    result.scored.push_back(std::move(s));
  }
  // Words with equal errors stay in the order they were drawn, so the same seed gives the same
  // list.
  std::stable_sort(result.scored.begin(), result.scored.end(),
                   [](const ScoredWord& a, const ScoredWord& b) { return a.errors > b.errors; });
  espeak_Terminate();
  return true;
}

}  // namespace ptvoicecheck
