#include "phone_alphabet.h"

#include <algorithm>
#include <map>

namespace unitdb {
namespace {

struct Symbol {
  const char* ours;
  const char* espeak;
};

// Consonants first (longest spellings first), then vowels and glides.
constexpr Symbol kConsonants[] = {
    {"tch", "tS"}, {"dj", "dZ"}, {"ch", "S"}, {"nh", "n^"}, {"lh", "l^"}, {"rr", "x"},
    {"p", "p"},    {"b", "b"},   {"t", "t"},  {"d", "d"},   {"k", "k"},   {"g", "g"},
    {"f", "f"},    {"v", "v"},   {"s", "s"},  {"z", "z"},   {"j", "Z"},   {"m", "m"},
    {"n", "n"},    {"l", "l"},   {"r", "*"},
};
constexpr Symbol kVowels[] = {
    {"a", "a"},   {"e", "E"},   {"i", "i"},   {"o", "O"},   {"u", "u"},
    {"a^", "&"},  {"e^", "e"},  {"i^", "i"},  {"o^", "o"},  {"u^", "u"},
    {"a~", "&~"}, {"e~", "e~"}, {"i~", "i~"}, {"o~", "o~"}, {"u~", "u~"},
};
constexpr Symbol kGlides[] = {{"y", "j"}, {"w", "w"}};

bool IsVowelLetter(char c) { return std::string_view("aeiouAEIOU").find(c) != std::string_view::npos; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

std::vector<Phone> SplitPhones(std::string_view phones) {
  // Keep the letters and marks of translated pieces only.
  std::string letters;
  for (size_t i = 0; i < phones.size(); ++i) {
    const char c = phones[i];
    if (c == '_') {
      ++i;  // a passed-on character, not a phone
      continue;
    }
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '^' || c == '~') letters += c;
  }
  std::vector<Phone> out;
  size_t i = 0;
  while (i < letters.size()) {
    const char c = letters[i];
    if (c == '^' || c == '~') {
      if (!out.empty()) out.back().symbol += c;
      ++i;
      continue;
    }
    if (IsVowelLetter(c)) {
      out.push_back({std::string(1, Lower(c)), c >= 'A' && c <= 'Z'});
      ++i;
      continue;
    }
    bool matched = false;
    for (const Symbol& s : kConsonants) {
      const std::string_view spelling(s.ours);
      if (std::string_view(letters).substr(i, spelling.size()) == spelling) {
        out.push_back({std::string(spelling), false});
        i += spelling.size();
        matched = true;
        break;
      }
    }
    if (!matched) {
      out.push_back({std::string(1, Lower(c)), false});
      ++i;
    }
  }
  return out;
}

std::string EspeakPhoneme(std::string_view symbol) {
  for (const Symbol& s : kConsonants) {
    if (symbol == s.ours) return s.espeak;
  }
  for (const Symbol& s : kVowels) {
    if (symbol == s.ours) return s.espeak;
  }
  for (const Symbol& s : kGlides) {
    if (symbol == s.ours) return s.espeak;
  }
  if (symbol == "ks") return "ks";
  if (symbol == "kw") return "kw";
  if (symbol == "gw") return "gw";
  return std::string();
}

std::vector<UnitSpec> UnitInventory() {
  // A syllable is taken from before a following one, so that it has the length of a stressed
  // syllable inside a word rather than the drawn-out end of an utterance.
  const std::string kNext = "t&";
  std::map<std::string, UnitSpec> units;
  auto add = [&](const std::string& name, std::string before, std::string unit, std::string after) {
    if (name.size() > 8) return;  // an index name holds at most 8 characters
    units.emplace(name, UnitSpec{name, std::move(before), std::move(unit), std::move(after)});
  };

  // Syllables: an onset (or none) and a vowel, oral, closed or nasal. The vowel is spoken
  // stressed; unstressed units are shortened by the synthesizer.
  std::vector<std::string> onsets = {""};
  for (const Symbol& c : kConsonants) onsets.push_back(c.ours);
  for (const char* extra : {"ks", "kw", "gw", "w", "y"}) onsets.push_back(extra);
  const char* bases[] = {"a", "e", "i", "o", "u"};
  for (const std::string& onset : onsets) {
    const std::string espeakOnset = onset == "w" ? "w" : onset == "y" ? "j" : EspeakPhoneme(onset);
    for (const char* base : bases) {
      for (const char* mark : {"", "^", "~"}) {
        const std::string vowel = std::string(base) + mark;
        const std::string suffix = *mark == '^' ? "CIRC" : *mark == '~' ? "TIL" : "";
        if (onset.empty() && *mark == '\0') {
          // A vowel alone is never shortened by the synthesizer: take it unstressed, before
          // a stressed syllable, so that it is not drawn out.
          add(Upper("$" + std::string(base)), "", EspeakPhoneme(vowel), "t'a");
          continue;
        }
        add(Upper("$" + onset + base) + suffix, "", espeakOnset + "'" + EspeakPhoneme(vowel), kNext);
      }
    }
  }

  // Diphthongs: the glide after its vowel (the synthesizer speaks the vowel before it apart).
  for (const char* base : bases) {
    for (const Symbol& glide : kGlides) {
      for (const char* mark : {"", "^", "~"}) {
        const std::string vowel = std::string(base) + mark;
        const std::string suffix = *mark == '^' ? "CIRC" : *mark == '~' ? "TIL" : "";
        std::string sound = "'" + EspeakPhoneme(vowel) + glide.espeak;
        if (std::string_view(base) == "a" && *mark == '~' && std::string_view(glide.ours) == "w") sound = "'&U~";
        add(Upper(std::string("$") + base + glide.ours) + suffix, "", sound, kNext);
      }
    }
  }

  // A vowel closed by a consonant, as a word of two letters ("ar", "ir") leaves it.
  for (const char* base : bases) {
    for (const Symbol& c : kConsonants) {
      if (std::string_view(c.ours).size() > 1) continue;
      add(Upper(std::string("$") + base + c.ours), "", "'" + EspeakPhoneme(base) + c.espeak, kNext);
    }
  }

  // Single consonants and glides, taken from between two vowels; the tap and s as they close
  // a syllable.
  for (const Symbol& c : kConsonants) {
    const std::string symbol = c.ours;
    std::string before = "'a";
    std::string after = "a";
    if (symbol == "r") after = "ta";
    if (symbol == "s") after = "ta";
    add(Upper("$" + symbol), before, c.espeak, after);
  }
  for (const char* pair : {"ks", "kw", "gw"}) add(Upper(std::string("$") + pair), "'a", pair, "a");
  add("$Y", "'a", "j", "a");
  add("$W", "'a", "w", "a");
  add("$NN", "'&~", "n", "a");  // the nasal that follows a closed vowel for a missing nasal one

  std::vector<UnitSpec> list;
  for (auto& [name, spec] : units) list.push_back(spec);
  // The index's order: byte by byte, a prefix first (what std::string's order is).
  std::sort(list.begin(), list.end(), [](const UnitSpec& a, const UnitSpec& b) { return a.name < b.name; });
  return list;
}

}  // namespace unitdb
