// The letter-to-sound translator: text to phone strings by rules and exception words.
#pragma once
#include <string>
#include <string_view>

namespace diphone {

bool LoadTranslationRules(std::string_view path);
bool LoadExceptionWords(std::string_view path);
std::string TranslateToPhones(std::string_view text);
void FreeTranslationRules();

// The text as the translator reads it: accented letters as a base letter and an accent mark,
// w and y between letters as u and i, unconvertible characters as the word of byte 1.
std::string PrepareText(std::string_view text);

}  // namespace diphone
