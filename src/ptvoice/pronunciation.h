// Letter-to-phone rules, exception words and stress: the words of a contoured text become
// phone lines.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace ptvoice {

constexpr size_t kExceptionCapacity = 15000;

using PhoneList = std::vector<std::string>;

// Rule file and exception file; true when both could be read.
bool LoadPronunciation(std::string_view ruleFile, std::string_view exceptionFile);
bool LoadPhoneRules(std::string_view path);
void FreePhoneRules();
bool LoadExceptions(std::string_view path);
size_t PhoneRuleCount();
size_t ExceptionCount();

// The word (upper case) replaced by its exception entry, found as written or after final S
// and M letters are taken off (they come back after the alias).
void FindException(std::string& word);
bool IsUnstressedWord(std::string_view word);
// 1-based position of the stressed letter; 0 for none.
int FindStressedLetter(std::string_view word);
void WordToPhones(std::string_view word, int stress, PhoneList& phones);
void PunctuationPhone(char mark, PhoneList& phones);
// From wordStart on (one word's phones), after the stressed phone: an "i" or "u" before the
// reduced final vowel becomes its glide "y" or "w", "eh" and "oh" become "e" and "o", and the
// first full vowel is marked to end the stress's lengthening.
void ReduceAfterStress(PhoneList& phones, size_t wordStart);
void JoinWordBoundaries(PhoneList& phones);
// Contoured tokens ("557|word") to phone lines: a header per token, the phones of each word
// with the stressed one marked by ">", an empty line after each word, pauses for marks.
PhoneList BuildPhoneList(const std::vector<std::string>& contoured);

}  // namespace ptvoice
