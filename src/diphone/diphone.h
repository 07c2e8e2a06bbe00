// The diphone concatenation synthesizer.
#pragma once
#include <string>
#include <string_view>

namespace diphone {

extern std::string DiphoneDbName;  // base name of the unit database files, at most 8 characters

// 0 ready; 1 a directory, the index or the data file is missing; 2 rules or exceptions missing.
int DiphoneInit();
void DiphoneSpeak(std::string_view phones, bool keepPunctuation);
void DiphoneSetParams(int cut, int minimum, int wordPause);
int DiphoneDone();

}  // namespace diphone
