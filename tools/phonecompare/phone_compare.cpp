/*
 * Brings eSpeak NG's phonemes into a small token alphabet and measures how far two token lists lie
 * apart. EspeakPhonemes gets the mnemonics of a text, EspeakTokens splits and canonicalises them,
 * and EditDistance compares the results. The library must be initialised before EspeakPhonemes
 * runs.
 */
#include "phone_compare.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cstring>

namespace phonecompare {

const std::vector<MnemonicTokens>& EspeakMnemonics() {
  // The first match wins, so a longer mnemonic must stand before its own prefix, as "&~" before
  // "&". An empty list drops the mnemonic.
  static const std::vector<MnemonicTokens> kMap = {
      {"&U~", {"a", "u", "~"}}, {"&~", {"a", "~"}}, {"e~", {"e", "~"}}, {"i~", {"i", "~"}}, {"o~", {"o", "~"}},
      {"u~", {"u", "~"}}, {"U~", {"u", "~"}}, {"tS", {"tS"}}, {"dZ", {"dZ"}}, {"n^", {"J"}}, {"l^", {"l", "i"}},
      {"@-", {}}, {"&", {"a"}}, {"U", {"u"}}, {"I", {"i"}}, {"y", {"i"}}, {"j", {"i"}}, {"w", {"u"}},
      {"*", {"r"}}, {"R", {"r"}}, {"h", {"x"}}, {"N", {"~"}}, {"@", {}}, {"'", {}}, {",", {}}, {";", {}},
      {"-", {}}, {"_", {}}, {":", {}}, {" ", {}}, {"\n", {}}, {"|", {}},
  };
  return kMap;
}

void Canonicalise(Tokens& tokens) {
  Tokens merged;
  for (const std::string& t : tokens) {
    if (t == "~" && !merged.empty() && merged.back() == "~") continue;
    merged.push_back(t);
  }
  // Moves "~" behind a following "i" or "u": "m&~j" becomes m a ~ i, then m a i ~.
  for (size_t i = 0; i + 1 < merged.size(); ++i) {
    if (merged[i] == "~" && (merged[i + 1] == "i" || merged[i + 1] == "u")) std::swap(merged[i], merged[i + 1]);
  }
  tokens = merged;
}

Tokens EspeakTokens(const std::string& mnemonics) {
  Tokens out;
  size_t i = 0;
  while (i < mnemonics.size()) {
    bool matched = false;
    for (const MnemonicTokens& e : EspeakMnemonics()) {
      const size_t n = std::strlen(e.mnemonic);
      if (mnemonics.compare(i, n, e.mnemonic) == 0) {
        out.insert(out.end(), e.tokens.begin(), e.tokens.end());
        i += n;
        matched = true;
        break;
      }
    }
    // A byte without an entry becomes its own token.
    if (!matched) out.push_back(std::string(1, mnemonics[i++]));
  }
  Canonicalise(out);
  return out;
}

std::string EspeakPhonemes(const std::string& utf8) {
  std::string out;
  const void* position = utf8.c_str();
  // Each call translates one clause and moves position on, to null at the end of the text.
  while (position) {
    const char* clause = espeak_TextToPhonemes(&position, espeakCHARS_UTF8, 0);
    if (clause) out += clause;
  }
  return out;
}

std::size_t EditDistance(const Tokens& a, const Tokens& b) {
  // One row suffices: row[j] is the distance from a's first i tokens to b's first j. For {a, i}
  // and {a, u, ~} it ends as 2 1 1 2, so the distance is 2.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // The old value is the next column's diagonal, so it is kept before being overwritten.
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

}  // namespace phonecompare
