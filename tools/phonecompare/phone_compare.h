// Comparing a voice's phones with eSpeak NG's: both turned into one common alphabet of
// tokens, then counted edit by edit. Shared by the voice check tools.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace phonecompare {

using Tokens = std::vector<std::string>;

// One eSpeak NG phoneme mnemonic (or sign) and its tokens in the common alphabet; the longer
// mnemonics come first, so the first one that matches is the one meant.
struct MnemonicTokens {
  const char* mnemonic;
  Tokens tokens;
};
const std::vector<MnemonicTokens>& EspeakMnemonics();

// Merges repeated nasal marks and puts a nasal mark after the glide it precedes.
void Canonicalise(Tokens& tokens);

// eSpeak NG's phoneme mnemonics of a text as common tokens.
Tokens EspeakTokens(const std::string& mnemonics);

// What eSpeak NG's current voice says for a UTF-8 text, as phoneme mnemonics.
std::string EspeakPhonemes(const std::string& utf8);

// Insertions, deletions and substitutions that turn a into b.
std::size_t EditDistance(const Tokens& a, const Tokens& b);

// The tokens with a blank between them.
std::string Join(const Tokens& tokens);

}  // namespace phonecompare
