// Our phone alphabet: the symbols the letter-to-sound rules write, how the synthesizer's unit
// names are made of them, and how eSpeak NG's Brazilian-Portuguese voice says each one.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace unitdb {

// One phone of a phone string: a consonant ("p", "ch", "tch"), a vowel with its mark
// ("a", "e^", "o~") or a glide ("y", "w"); stressed tells an upper-case vowel.
struct Phone {
  std::string symbol;  // lower case
  bool stressed = false;
};

// Splits the letters of a phone string (brackets, slashes, blanks and "_x" groups left out)
// into phones.
std::vector<Phone> SplitPhones(std::string_view phones);

// eSpeak NG mnemonic for one of our symbols; empty when the symbol is not ours.
std::string EspeakPhoneme(std::string_view symbol);

// One unit of the database: its index name (upper case, "$" first, at most 8 characters)
// and what eSpeak NG says for it, as a phoneme word with the unit's phones marked.
struct UnitSpec {
  std::string name;
  std::string before;  // carrier phonemes before the unit (not kept)
  std::string unit;    // the unit's phonemes
  std::string after;   // carrier phonemes after the unit (not kept)
};

// Every unit name the synthesizer can look up for a phone string made of our alphabet, in
// index order, with the words that speak them.
std::vector<UnitSpec> UnitInventory();

}  // namespace unitdb
