// The letter-to-sound translator: text to phone strings by rules and exception words.
#pragma once
#include <string>
#include <string_view>

namespace diphone {

bool LoadTranslationRules(std::string_view path);
bool LoadExceptionWords(std::string_view path);
std::string TranslateToPhones(std::string_view text);
void FreeTranslationRules();

}  // namespace diphone
