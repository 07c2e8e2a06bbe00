// Prosody of the Portuguese voice: the prosody file (durations, word classes, contour rules
// and levels), the diphone list, and the steps around the letter-to-phone rules.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace ptvoice {

constexpr size_t kDurationCapacity = 100;
constexpr size_t kKeyCapacity = 1000;
constexpr size_t kContourRuleCapacity = 300;

// Shows a notice and returns false on a faulty file (a duration that is not a whole number
// is noticed and taken as 100 ms).
bool LoadProsody(std::string_view path);
bool LoadDiphoneList(std::string_view path);
void FreeDiphoneList();
bool HasDiphone(std::string_view first, std::string_view second);
const std::vector<std::string>& DiphoneEntries();

std::string FindWordClass(std::string_view word);
int PhoneDuration(std::string_view phone);
int BaseHertz();
int HertzLevel(int digit);

// "[class]token" lines, "[--]" for a sentence mark.
std::vector<std::string> ClassifyWords(std::string_view normalized);
// "contour|token" lines, the contour three level digits.
std::vector<std::string> AssignContours(const std::vector<std::string>& tagged, bool rulesOn);
// Synthesizer lines: phone, milliseconds and pitch targets; fillers where the diphone list
// lacks a pair.
std::vector<std::string> BuildMbrolaLines(const std::vector<std::string>& phones, double pitchFactor,
                                          double durationFactor);
// Back to the state of process start: no tables, levels 0, no current phone (tests).
void ResetProsody();

}  // namespace ptvoice
