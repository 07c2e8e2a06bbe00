// Text normalisation: numbers, telephone numbers, ordinals, symbols, abbreviations and
// consonant-only words become Portuguese words the later steps can pronounce.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace ptvoice {

constexpr size_t kAbbreviationCapacity = 2000;

std::string NormalizeText(std::string_view text);

// Empties the table; false when the file does not exist or cannot be read. Entries beyond
// the table's room are ignored.
bool LoadAbbreviations(std::string_view path);
std::string FindAbbreviation(std::string_view word);
size_t AbbreviationCount();

std::string CharacterName(unsigned char character);

// Internal steps, open for tests.
std::string CardinalToWords(uint64_t value);
std::string GroupToWords(std::string_view digits);
std::string OrdinalToWords(uint64_t value, bool feminine);

}  // namespace ptvoice
