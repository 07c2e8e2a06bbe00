// Numbers, the time and the date spoken from recorded words: a number becomes its
// Brazilian-Portuguese words, and the recordings of those words are joined into one sound.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace speech {

// Largest number SpokenNumber reads: fifteen digits.
constexpr int64_t kLargestSpokenNumber = 999'999'999'999'999;

// The number words separated by blanks ("mil e duzentos", "um milhão "); "zero" for 0.
// A number below 0 or above kLargestSpokenNumber gives an empty text.
std::string SpokenNumber(int64_t n);
// One group of three digits of a fifteen-digit number, i = 0 (trillions) ... 4 (units), with
// its scale word; empty for "000" (and for a text that is not fifteen digits or i outside 0 ... 4).
std::string SpokenGroup(std::string_view digits, int i);
// Three digits ("342") as words ("trezentos e quarenta e dois"); empty for "000" or for a
// text that is not three digits.
std::string SpokenHundreds(std::string_view digits);

// Plays the words' recordings (from LettersDir) joined in one sound of up to 30000 samples;
// returns when it has been played or a key stopped it. feminine changes a last "um" or "dois"
// into "uma" or "duas".
void PlayNumberWords(std::string_view words, bool feminine);
// The recording name of one number word: "_" + the word without its tilde, cut to 8
// characters ("trilhões" gives "_trilhoe", "dezessete" "_dezeset").
std::string NumberWordRecording(std::string_view word, bool feminineLast);

void SayTimeOf(int hour, int minute);
void SayDateOf(int day, int month, int year);  // month 1 ... 12
void SayTime();                                // the current hour and minute
void SayDate();                                // today

// Day of the week of a Gregorian date, Sunday = 0.
int DayOfWeek(int day, int month, int year);

}  // namespace speech
